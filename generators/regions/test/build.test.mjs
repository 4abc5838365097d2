// The region data build: same bytes twice, the file formats the program reads, and outlines
// that lie where their regions are, are valid polygons and keep the area of their source.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import Coordinate from 'jsts/org/locationtech/jts/geom/Coordinate.js';
import GeometryFactory from 'jsts/org/locationtech/jts/geom/GeometryFactory.js';
import IsValidOp from 'jsts/org/locationtech/jts/operation/valid/IsValidOp.js';

import { regionTree, sourceRingOf } from '../build_regions.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const script = path.join(here, '..', 'build_regions.mjs');
// Where the build tree keeps the files its own run of the script made.
const built = path.join(here, '..', 'data');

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
    // The build tree's own files are the second build when there are some.
    const second = fs.existsSync(path.join(built, 'zh-CN.geo'))
        ? { tree: fs.readFileSync(path.join(built, 'region-tree.txt')),
            store: fs.readFileSync(path.join(built, 'zh-CN.geo')) }
        : runBuild();
    assert.ok(first.tree.equals(second.tree), 'region tree differs between runs');
    assert.ok(first.store.equals(second.store), 'boundary store differs between runs');
});

test('the tree has the six roots in order and starts with Beijing', () => {
    const tree = lines(first.tree);
    assert.deepEqual(tree.slice(0, 4), ['中国', '\t北京市', '\t\t东城区', '\t\t西城区']);
    assert.deepEqual(tree.filter((l) => !l.startsWith('\t')), ['中国', '亚洲', '欧洲', '美洲', '非洲', '大洋洲']);
    assert.ok(tree.every((l) => /^\t{0,3}[^\t]+$/.test(l)), 'depth 0 to 3, no empty names');
    assert.ok(tree.includes('\t\t\t朝阳区(220104)'), 'a repeated district name carries its code');
    // A city's district whose name other regions share carries its code also where it comes
    // first; a municipality's district keeps its name.
    const shijiazhuang = tree.indexOf('\t\t石家庄市');
    assert.equal(tree.slice(shijiazhuang).find((l) => l.includes('长安区')), '\t\t\t长安区(130102)');
    assert.ok(tree.includes('\t\t\t长安区(610116)'), 'the other 长安区 carries its code');
    assert.ok(!tree.includes('\t\t\t长安区'), 'no bare 长安区 is left');
    assert.ok(tree.includes('\t\t朝阳区'), "Beijing's 朝阳区 keeps its name");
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

function storeOf(bytes) {
    return new Map(lines(bytes).map((l) => {
        const at = l.indexOf('=');
        return [l.slice(0, at), decode(l.slice(at + 1))];
    }));
}

test('every stored outline is a valid polygon', () => {
    const factory = new GeometryFactory();
    const invalid = [];
    for (const [name, points] of storeOf(first.store)) {
        const ring = points.map(([lat, lng]) => new Coordinate(lng, lat));
        ring.push(ring[0].copy());
        const check = new IsValidOp(factory.createPolygon(factory.createLinearRing(ring)));
        if (!check.isValid()) {
            invalid.push(`${name}: ${check.getValidationError()}`);
        }
    }
    assert.deepEqual(invalid, []);
});

// The area of a ring of [lng, lat] points on the sphere, in square kilometres.
function areaKm2(ring) {
    const radius = 6371.0088;
    const rad = Math.PI / 180;
    let sum = 0;
    for (let i = 0; i < ring.length; ++i) {
        const [x1, y1] = ring[i];
        const [x2, y2] = ring[(i + 1) % ring.length];
        sum += (x2 - x1) * rad * (2 + Math.sin(y1 * rad) + Math.sin(y2 * rad));
    }
    return Math.abs(sum * radius * radius / 2);
}

test('stored outlines keep the area of their source', () => {
    const store = storeOf(first.store);
    const [china] = regionTree();
    // The package's ring of 城区(140302) runs backwards round one of its loops, which its own
    // signed area takes away instead of adding; the stored outline keeps the loop.
    const looped = new Set(['城区(140302)']);
    const off = [];
    let checked = 0;
    const walk = (n) => {
        const source = sourceRingOf(n.geometry, { fromWgs: n.fromWgs });
        if (source && store.has(n.name) && !looped.has(n.name)) {
            ++checked;
            const stored = areaKm2(store.get(n.name).map(([lat, lng]) => [lng, lat]));
            const expected = areaKm2(source);
            if (Math.abs(stored - expected) > 0.02 * expected) {
                off.push(`${n.name}: ${stored.toFixed(1)} km² against ${expected.toFixed(1)} km²`);
            }
        }
        n.children.forEach(walk);
    };
    // Every province, city and district of China.
    walk(china);
    assert.ok(checked > 3000, 'every region with an outline');
    assert.deepEqual(off, []);
});
