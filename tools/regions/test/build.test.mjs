// The region data build: same bytes twice, the file formats the program reads, and outlines
// that lie where their regions are.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const script = path.join(here, '..', 'build_regions.mjs');

function runBuild() {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-regions-'));
    execFileSync(process.execPath, [script, out]);
    const files = { tree: fs.readFileSync(path.join(out, 'region-tree.txt')),
        store: fs.readFileSync(path.join(out, 'zh-CN.geo')) };
    fs.rmSync(out, { recursive: true, force: true });
    return files;
}

function lines(bytes) {
    const text = bytes.toString('utf8');
    assert.ok(text.startsWith('\ufeff'), 'starts with a byte-order mark');
    assert.ok(text.endsWith('\r\n'), 'ends with CRLF');
    assert.ok(!/[^\r]\n/.test(text), 'every line ends with CRLF');
    return text.slice(1).split('\r\n').slice(0, -1);
}

function decode(encoded) {
    const plain = encoded.replaceAll('\\\\', '\\');
    const points = [];
    let index = 0;
    let lat = 0;
    let lng = 0;
    const next = () => {
        let result = 0;
        let shift = 0;
        let b;
        do {
            b = plain.charCodeAt(index++) - 63;
            result |= (b & 31) << shift;
            shift += 5;
        } while (b >= 32);
        return result & 1 ? ~(result >> 1) : result >> 1;
    };
    while (index < plain.length) {
        lat += next();
        lng += next();
        points.push([lat / 1e5, lng / 1e5]);
    }
    return points;
}

function box(points) {
    const lats = points.map((p) => p[0]);
    const lngs = points.map((p) => p[1]);
    return { minLat: Math.min(...lats), maxLat: Math.max(...lats), minLng: Math.min(...lngs), maxLng: Math.max(...lngs) };
}

const first = runBuild();

test('two builds give the same bytes', () => {
    const second = runBuild();
    assert.ok(first.tree.equals(second.tree), 'region tree differs between runs');
    assert.ok(first.store.equals(second.store), 'boundary store differs between runs');
});

test('the tree has the six roots in order and starts with Beijing', () => {
    const tree = lines(first.tree);
    assert.deepEqual(tree.slice(0, 4), ['中国', '\t北京市', '\t\t东城区', '\t\t西城区']);
    assert.deepEqual(tree.filter((l) => !l.startsWith('\t')), ['中国', '亚洲', '欧洲', '美洲', '非洲', '大洋洲']);
    assert.ok(tree.every((l) => /^\t{0,3}[^\t]+$/.test(l)), 'depth 0 to 3, no empty names');
    assert.ok(tree.includes('\t\t\t朝阳区(220104)'), 'a repeated district name carries its code');
    assert.ok(!tree.some((l) => /开发区|^\t+市辖区$/.test(l)), 'no development zones or placeholders');
    assert.ok(tree.includes('\t\t\t东区(香港岛)'), 'a repeated name without a code carries its parent');
});

test('every stored outline decodes inside its parent region', () => {
    const store = new Map(lines(first.store).map((l) => {
        const at = l.indexOf('=');
        return [l.slice(0, at), l.slice(at + 1)];
    }));
    const cases = [['东城区', '北京市'], ['北京市', '中国'], ['海淀区', '北京市'], ['朝阳区(220104)', '吉林省'],
        ['杭州市', '浙江省'], ['香港', '中国'],
        // Districts renamed or re-formed since the outline packages were made, found under their
        // older names: county to district or city, a new code, a renamed city, traditional names.
        ['蓟州区', '天津市'], ['平泉市', '承德市'], ['滦州市', '唐山市'], ['沙县区', '三明市'], ['长乐区', '福州市'],
        ['南和区', '邢台市'], ['嘉黎县', '那曲市'], ['小港区', '高雄市'], ['花莲市', '花莲县']];
    for (const [child, parent] of cases) {
        assert.ok(store.has(child) && store.has(parent), `${child} and ${parent} are stored`);
        const inner = box(decode(store.get(child)));
        const outer = box(decode(store.get(parent)));
        const slack = 0.01;
        assert.ok(inner.minLat >= outer.minLat - slack && inner.maxLat <= outer.maxLat + slack &&
            inner.minLng >= outer.minLng - slack && inner.maxLng <= outer.maxLng + slack,
        `${child} lies inside ${parent}`);
    }
    for (const [name, value] of store) {
        assert.ok(decode(value).length >= 3, `${name} has a ring`);
    }
});
