// Compares decode_utf8 with the WHATWG TextDecoder of Node, which also replaces each maximal
// ill-formed subpart with one U+FFFD, over random byte strings drawn mostly from the bytes where
// decoders go wrong: continuation bytes, lead bytes, and the leads with narrowed second bytes.
//   node utf8_oracle.js <path to utf8_dump> [count]
'use strict';

const { generator, randomRunArguments, dumpLines } = require('./oracle_common.js');


const random = generator(0x1f8d2c3b);
const below = (n) => Math.floor(random() * n);
const pick = (list) => list[below(list.length)];

const edgeBytes = [0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xed, 0xee,
  0xef, 0xf0, 0xf4, 0xf5, 0xf7, 0xf8, 0xfe, 0xff, 0x00, 0x7f, 0x41];

function randomByte() {
  const kind = below(10);
  if (kind < 3) return 0x80 + below(0x40); // continuation
  if (kind < 5) return 0xc0 + below(0x38); // lead bytes C0..F7
  if (kind < 7) return pick(edgeBytes);
  if (kind < 8) return 0xf8 + below(8);
  return below(0x80);
}

// A well-formed sequence now and then, so that repairs meet valid text on both sides.
function wellFormed() {
  const ranges = [[0x80, 0x7ff], [0x800, 0xd7ff], [0xe000, 0xffff], [0x10000, 0x10ffff]];
  const [low, high] = pick(ranges);
  const edge = below(3);
  const code = edge === 0 ? low : edge === 1 ? high : low + below(high - low + 1);
  return [...Buffer.from(String.fromCodePoint(code), 'utf8')];
}

function randomInput() {
  const length = below(below(4) === 0 ? 40 : 12);
  const bytes = [];
  while (bytes.length < length) {
    if (below(6) === 0) {
      bytes.push(...wellFormed());
    } else {
      bytes.push(randomByte());
    }
  }
  return Buffer.from(bytes);
}

function main() {
  const { dump, count } = randomRunArguments('utf8_oracle.js', 'utf8_dump', 100000);
  const inputs = Array.from({ length: count }, randomInput);
  const lines = dumpLines(dump, inputs);
  // ignoreBOM: a byte-order mark is text like any other to decode_utf8.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  const failures = [];
  inputs.forEach((input, i) => {
    const expected = Buffer.from(decoder.decode(input), 'utf8').toString('hex');
    if (lines[i] !== expected) {
      failures.push(`${input.toString('hex')}: decode_utf8 gives ${lines[i]}, TextDecoder ${expected}`);
    }
  });
  for (const failure of failures.slice(0, 20)) {
    console.log(failure);
  }
  console.log(`utf8 oracle: ${inputs.length - failures.length} passed, ${failures.length} failed`);
  process.exit(failures.length === 0 ? 0 : 1);
}

main();
