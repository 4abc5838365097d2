// Grid clustering of search results: markers closer than the grid size (in
// screen pixels) to a cluster's first marker join it, up to a maximum zoom.

// markers: [{pixel}], returns [[indices]] in order of first appearance.
export function clusterByGrid(pixels, gridSize) {
  const clusters = [];
  pixels.forEach((p, i) => {
    let best = null;
    let bestDistance = Infinity;
    for (const c of clusters) {
      const dx = Math.abs(p[0] - c.centre[0]);
      const dy = Math.abs(p[1] - c.centre[1]);
      if (dx <= gridSize && dy <= gridSize) {
        const d = Math.hypot(dx, dy);
        if (d < bestDistance) {
          best = c;
          bestDistance = d;
        }
      }
    }
    if (best) best.members.push(i);
    else clusters.push({centre: p, members: [i]});
  });
  return clusters.map((c) => c.members);
}

// Cluster image 1-5 by the number of digits of the count.
export function clusterImageIndex(count) {
  return Math.min(String(count).length, 5);
}
