// What the oracle scripts share: a seeded generator and both sides of the URL comparison.
'use strict';

const { spawnSync } = require('node:child_process');

// mulberry32: a small seeded generator, so that every run compares the same inputs.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const urlFields = ['href', 'scheme', 'username', 'password', 'hostname', 'port', 'pathname',
  'search', 'hash'];

// What url_dump makes of the inputs, in one run: {ok: false, text} or {ok: true, <urlFields>}.
function urlDumpResults(dump, inputs) {
  const stdin = inputs.map((s) => Buffer.from(s, 'utf8').toString('hex') + '\n').join('');
  const run = spawnSync(dump, [], { input: stdin, encoding: 'utf8', maxBuffer: 1 << 30 });
  if (run.error || run.status !== 0) {
    throw new Error(`url_dump failed: ${run.error ?? run.stderr}`);
  }
  const lines = run.stdout.split('\n');
  lines.pop();
  if (lines.length !== inputs.length) {
    throw new Error(`url_dump gave ${lines.length} lines for ${inputs.length} inputs`);
  }
  const decode = (hex) => Buffer.from(hex, 'hex').toString('utf8');
  return lines.map((line) => {
    const [status, ...values] = line.split('\t');
    if (status === 'error') {
      return { ok: false, text: decode(values[0] ?? '') };
    }
    const result = { ok: true };
    urlFields.forEach((field, i) => { result[field] = decode(values[i] ?? ''); });
    return result;
  });
}

// What Node's URL class makes of the input, in the same form.
function nodeUrlResult(input) {
  let url;
  try {
    url = new URL(input);
  } catch {
    return { ok: false };
  }
  const result = { ok: true };
  for (const field of urlFields) {
    result[field] = field === 'scheme' ? url.protocol.slice(0, -1) : url[field];
  }
  return result;
}

module.exports = { generator, urlFields, urlDumpResults, nodeUrlResult };
