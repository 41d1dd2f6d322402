// Compares parse_url with Node's URL class over random mysql: URLs made of the pieces where URL
// parsers go wrong: reserved characters, percent escapes, brackets, ports, user information, dot
// segments, queries and fragments, white space and non-ASCII text. Both must accept or reject
// alike, and agree on href, scheme, username, password, host, port, path, search and hash.
//   node url_random_oracle.js <path to url_dump> [count]
'use strict';

const { generator, randomRunArguments, urlFields: fields, urlDumpResults, nodeUrlResult } =
  require('./oracle_common.js');


const random = generator(0x6d7973);
const below = (n) => Math.floor(random() * n);
const chance = (p) => random() < p;
const pick = (list) => list[below(list.length)];
const repeat = (n, make) => Array.from({ length: n }, make).join('');

const hexDigits = '0123456789abcdefABCDEF';
const reserved = [':', '/', '?', '#', '[', ']', '@', '!', '$', '&', '\'', '(', ')', '*', '+', ',',
  ';', '='];
const unreserved = 'abcxyzABCXYZ019-._~'.split('');
const awkward = [' ', '"', '<', '>', '\\', '^', '`', '{', '|', '}', '%', '\t', '\n', '\r', '\u0000',
  '\u0001', '\u001f', '\u007f', '\u00e9', '\u00f1', '\u4e2d', '\u{1f600}', '\u00a0', '\ufeff',
  '\u2028'];

function escape() {
  return pick([
    () => '%' + pick(hexDigits) + pick(hexDigits),
    () => pick(['%2e', '%2E', '%40', '%3A', '%3a', '%2F', '%25', '%00', '%C3%B1', '%FF', '%5B']),
    () => pick(['%', '%z', '%zz', '%4', '%g0']),
  ])();
}

function character() {
  const kind = below(10);
  if (kind < 4) return pick(unreserved);
  if (kind < 6) return pick(reserved);
  if (kind < 8) return pick(awkward);
  return escape();
}

const text = (max) => repeat(below(max + 1), character);
const plain = (max) => repeat(1 + below(max), () => pick(unreserved));

function ipv6() {
  const group = () => repeat(below(6), () => pick(hexDigits));
  const groups = Array.from({ length: below(10) }, group);
  if (chance(0.5)) {
    groups.splice(below(groups.length + 1), 0, '');
  }
  let address = groups.join(':');
  if (chance(0.3)) {
    address = address.replace(':', '::');
  }
  if (chance(0.2)) {
    const parts = Array.from({ length: 1 + below(5) }, () => String(below(300)));
    address += (chance(0.7) ? ':' : '') + parts.join('.');
  }
  if (chance(0.1)) {
    address += pick(['%25eth0', 'g', ']', '[', ' ', '%']);
  }
  return '[' + address + (chance(0.95) ? ']' : '');
}

function host() {
  return pick([
    () => plain(10),
    () => plain(4) + '.' + plain(6),
    () => text(8),
    ipv6,
    ipv6,
    () => [below(300), below(300), below(300), below(300)].join('.'),
    () => pick(['0x7f.1', '127.1', '0', '999.999.999.999', '1.2.3.4.', 'localhost', 'xn--a']),
    () => '',
    () => plain(3) + escape() + plain(3),
    () => pick(['\u00f1', 'Ex\u00e1mple', 'HoSt', 'a b', 'a\u0000b']),
  ])();
}

function port() {
  return ':' + pick([
    () => '',
    () => String(below(70000)),
    () => '0'.repeat(below(25)) + String(below(70000)),
    () => pick(['65535', '65536', '0', '3306', '99999999999999999999', '12a', ' 1', '1 ', '+1',
      '-1', '1:2', '0x10']),
    () => text(4),
  ])();
}

function userinfo() {
  let info = text(8);
  if (chance(0.7)) {
    info += ':' + text(8);
  }
  if (chance(0.1)) {
    info += '@' + text(4);
  }
  return info + '@';
}

function segment() {
  return pick([
    () => '.',
    () => '..',
    () => pick(['%2e', '%2E', '.%2e', '%2E.', '%2e%2E', '.a:', 'a:', '..a', '...']),
    () => '',
    () => plain(6),
    () => text(6),
  ])();
}

function path() {
  return repeat(below(5), () => '/' + segment());
}

// Special schemes, which have hosts of their own kind, "\\" as a slash and default ports.
const specialSchemes = ['http', 'https', 'ws', 'wss', 'ftp', 'file', 'HTTP', 'File'];
const isSpecial = (input) => /^[\u0000-\u0020]*(https?|wss?|ftp|file):/i.test(input);

function randomUrl() {
  let url = (chance(0.4) ? pick(specialSchemes) : pick(['mysql', 'mysql', 'MYSQL', 'MySQL'])) + ':';
  const form = below(20);
  if (form < 14) {
    url += '//' + (chance(0.5) ? userinfo() : '') + host() + (chance(0.5) ? port() : '') + path();
  } else if (form < 16) {
    url += path();
  } else if (form < 18) {
    url += text(10);
  } else {
    url += pick(['///', '\\\\', '/\\', '//@', '//:']) + text(6) + path();
  }
  if (chance(0.1)) {
    url = url.replaceAll('/', '\\');
  }
  if (chance(0.4)) {
    url += '?' + repeat(below(4), () => text(5) + pick(['=', '&', '=&', ''])) ;
  }
  if (chance(0.2)) {
    url += '#' + text(8);
  }
  if (chance(0.05)) {
    url = pick([' ', '\t', '\u0000', '\u001f ']) + url + pick([' ', '\n', '\u0001', '']);
  }
  return url;
}


// The path part of the input as the parser's path state sees it, or null for an opaque path.
function inputPath(input) {
  const cleaned = input.replace(/[\t\n\r]/g, '').replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '');
  let rest = cleaned.slice(cleaned.indexOf(':') + 1);
  if (rest.startsWith('//')) {
    const end = rest.slice(2).search(/[/?#]/);
    rest = end < 0 ? '' : rest.slice(2 + end);
    if (!rest.startsWith('/')) {
      return '';
    }
  } else if (!rest.startsWith('/')) {
    return null;
  }
  const end = rest.search(/[?#]/);
  return end < 0 ? rest : rest.slice(0, end);
}

// Node 20's URL class departs from the URL Standard in three ways about paths, and the parser
// follows the standard: "^" belongs to the path percent-encode set; a final ".." with nothing to
// remove still leaves one empty segment; and a single-dot segment never survives, which Node 20
// lets happen after a segment like ".a:". This turns Node's path into the standard's.
function standardPath(nodePath, input) {
  // Special URLs always have a path that starts with "/".
  if (!isSpecial(input)) {
    const raw = inputPath(input);
    if (raw === null) {
      return nodePath;
    }
    if (nodePath === '') {
      return raw === '' ? '' : '/';
    }
  }
  const single = (s) => s === '.' || s.toLowerCase() === '%2e';
  const double = (s) => ['..', '.%2e', '%2e.', '%2e%2e'].includes(s.toLowerCase());
  const segments = nodePath.replaceAll('^', '%5E').slice(1).split('/');
  const out = [];
  segments.forEach((s, i) => {
    const last = i === segments.length - 1;
    if (double(s)) {
      out.pop();
      if (last) out.push('');
    } else if (single(s)) {
      if (last) out.push('');
    } else {
      out.push(s);
    }
  });
  return '/' + out.join('/');
}

// The bytes of a text with its "%" escapes decoded.
function percentDecode(text) {
  const parts = text.split(/(%[0-9a-fA-F]{2})/);
  return Buffer.concat(parts.map((part) => /^%[0-9a-fA-F]{2}$/.test(part)
    ? Buffer.from([parseInt(part.slice(1), 16)]) : Buffer.from(part, 'utf8')));
}

// Code points that the parser handles in a domain without the tables of UTS 46: those it rejects
// outright, the full stops it maps to ".", and the valid lower-case letters that the generator
// uses on purpose.
function handledWithoutTables(c) {
  return (c >= 0x80 && c <= 0x9f) || c === 0xfffd || (c >= 0xe000 && c <= 0xf8ff) || c >= 0xf0000 ||
    (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) === 0xfffe || [0x3002, 0xff0e, 0xff61].includes(c) ||
    [...'\u00e1\u00e9\u00f1\u4e2d\u{1f600}'].some((s) => s.codePointAt(0) === c);
}

// Special URLs whose domain holds other non-ASCII code points (after percent-decoding), which
// UTS 46 maps or rejects by its tables, or whose file path Node 20 shortens against the URL
// Standard: a first segment that begins like a drive letter ("C:x") survives a later "..". Both
// are left out of the comparison.
function notComparable(input) {
  if (!isSpecial(input)) {
    return false;
  }
  const cleaned = input.replace(/[\t\n\r]/g, '').replace(/^[\u0000-\u0020]+/, '');
  const rest = cleaned.slice(cleaned.indexOf(':') + 1).replace(/^[/\\]*/, '');
  const end = rest.search(/[/\\?#]/);
  const authority = end < 0 ? rest : rest.slice(0, end);
  const host = authority.slice(authority.lastIndexOf('@') + 1);
  const decoded = new TextDecoder('utf-8', { ignoreBOM: true }).decode(percentDecode(host));
  const untabled = [...decoded].some((ch) => {
    const c = ch.codePointAt(0);
    return c >= 0x80 && !handledWithoutTables(c);
  });
  const drivePrefix = /^file:/i.test(cleaned) && /[/\\][A-Za-z][:|][^/\\?#]/.test(cleaned) &&
    /[/\\](\.|%2e){2}([/\\?#]|$)/i.test(cleaned);
  return untabled || drivePrefix;
}

function nodeResult(input) {
  const result = nodeUrlResult(input);
  if (!result.ok) {
    return result;
  }
  const url = new URL(input);
  const pathname = standardPath(url.pathname, input);
  if (pathname !== url.pathname) {
    // The path starts after the authority, or after "scheme:" (and a "/." that keeps "//" from
    // reading as one).
    const href = url.href;
    let start = result.scheme.length + 1;
    if (href.startsWith('//', start)) {
      const end = href.slice(start + 2).search(/[/?#]/);
      start = end < 0 ? href.length : start + 2 + end;
    } else if (href.startsWith('/.', start) && url.pathname.startsWith('//')) {
      start += 2;
    }
    result.href = href.slice(0, start) + pathname + href.slice(start + url.pathname.length);
    result.pathname = pathname;
    result.corrected = true;
  }
  return result;
}

function main() {
  const { dump, count } = randomRunArguments('url_random_oracle.js', 'url_dump', 20000);
  const inputs = Array.from({ length: count }, randomUrl);
  const ours = urlDumpResults(dump, inputs);
  const failures = [];
  let accepted = 0;
  let corrected = 0;
  let skipped = 0;
  inputs.forEach((input, i) => {
    if (notComparable(input)) {
      skipped += 1;
      return;
    }
    const expected = nodeResult(input);
    const actual = ours[i];
    const name = JSON.stringify(input);
    if (expected.ok !== actual.ok) {
      failures.push(`${name}: Node ${expected.ok ? `accepts as ${JSON.stringify(expected.href)}` : 'rejects'}, ours ` +
        (actual.ok ? `accepts as ${JSON.stringify(actual.href)}` : `rejects: ${actual.text}`));
      return;
    }
    if (!actual.ok) {
      return;
    }
    accepted += 1;
    corrected += expected.corrected ? 1 : 0;
    const differing = fields.filter((field) => expected[field] !== actual[field]);
    if (differing.length !== 0) {
      failures.push(`${name}: ` + differing.map((field) =>
        `${field} is ${JSON.stringify(actual[field])}, Node gives ${JSON.stringify(expected[field])}`)
        .join('; '));
    }
  });
  for (const failure of failures.slice(0, 30)) {
    console.log(failure);
  }
  console.log(`url oracle: ${accepted} accepted, ${inputs.length - accepted} rejected, ` +
    `${corrected} Node paths put right`);
  console.log(`url oracle: ${inputs.length - skipped - failures.length} passed, ` +
    `${failures.length} failed, ${skipped} skipped`);
  process.exit(failures.length === 0 ? 0 : 1);
}

main();
