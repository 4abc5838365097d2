// Small text helpers shared by the page modules.

// Replaces every "{n}" in the template by the n-th argument, counted from 0.
// A placeholder without an argument is left as it stands.
export function stringFormat(template, ...args) {
  return template.replace(/\{(\d+)\}/g, (whole, index) => {
    const n = Number(index);
    return n < args.length ? String(args[n]) : whole;
  });
}

// Left-pads a non-negative integer with zeros up to the given width.
export function padNumber(value, width) {
  return String(value).padStart(width, '0');
}

// Five decimals, the precision of every coordinate text sent to the host.
export function fixed5(value) {
  return Number(value).toFixed(5);
}
