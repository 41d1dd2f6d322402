// What the oracle scripts share: a seeded generator, the run of a dump program, and both sides of
// the URL comparison.
'use strict';

const { spawnSync } = require('node:child_process');
const path = require('node:path');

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

// The dump program and the number of inputs of a random comparison, from its command line
// "<path to the dump program> [count]"; the usage line and exit status 2 without them.
function randomRunArguments(script, dumpName, defaultCount) {
  if (process.argv.length < 3) {
    console.error(`usage: node ${script} <path to ${dumpName}> [count]`);
    process.exit(2);
  }
  return { dump: process.argv[2], count: Number(process.argv[3] ?? defaultCount) };
}

const urlFields = ['href', 'scheme', 'username', 'password', 'hostname', 'port', 'pathname',
  'search', 'hash'];

// The answer lines of a dump program (utf8_dump, url_dump) to byte strings, one line an input,
// in one run; each input goes as one line of hexadecimal.
function dumpLines(dump, inputs) {
  const name = path.basename(dump);
  const stdin = inputs.map((bytes) => bytes.toString('hex') + '\n').join('');
  const run = spawnSync(dump, [], { input: stdin, encoding: 'utf8', maxBuffer: 1 << 30 });
  if (run.error || run.status !== 0) {
    throw new Error(`${name} failed: ${run.error ?? run.stderr}`);
  }
  const lines = run.stdout.split('\n');
  lines.pop();
  if (lines.length !== inputs.length) {
    throw new Error(`${name} gave ${lines.length} lines for ${inputs.length} inputs`);
  }
  return lines;
}

// What url_dump makes of the inputs, in one run: {ok: false, text} or {ok: true, <urlFields>}.
function urlDumpResults(dump, inputs) {
  const lines = dumpLines(dump, inputs.map((s) => Buffer.from(s, 'utf8')));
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

module.exports = { generator, randomRunArguments, dumpLines, urlFields, urlDumpResults, nodeUrlResult };
