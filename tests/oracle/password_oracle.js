// Compares parse_database_url with Node's URL class on random database URLs whose password holds
// the characters that end the user information early when they stand unencoded ("/", "?", "#",
// with "@" and ":" beside them): where Node's URL recovers the user, password, host, port and
// database that the URL was written with, ours gives the same; where it does not (a piece of the
// password would become the host, port, path or a parameter), ours refuses with the text of a
// cut-short password, before anything is contacted.
//   node password_oracle.js <path to database_url_dump> [count]
'use strict';

const { generator, randomRunArguments, dumpLines } = require('./oracle_common.js');

const random = generator(0x2f40);
const below = (n) => Math.floor(random() * n);
const chance = (p) => random() < p;
const pick = (list) => list[below(list.length)];
const repeat = (n, make) => Array.from({ length: n }, make).join('');

const letters = 'abcxyzABCXYZ0189'.split('');
const plain = (max) => repeat(1 + below(max), () => pick(letters));

// Pieces of a password as written in the URL, each with the text that it stands for.
const enders = ['/', '?', '#'];
const others = ['@', ':', '!', '$', '&', '\'', '(', ')', '*', '+', ',', ';', '=', '~', '-', '.',
  '_', '[', ']', '\\', '|', '^', '"', '<', '>', '{', '}', '`', ' ', '\u00f1', '\u20ac'];
const escapes = [['%2F', '/'], ['%3F', '?'], ['%23', '#'], ['%40', '@'], ['%25', '%'],
  ['%C3%B1', '\u00f1']];

function passwordPiece() {
  const kind = below(10);
  if (kind < 4) {
    const c = pick(letters);
    return [c, c];
  }
  if (kind < 6) {
    const c = pick(enders);
    return [c, c];
  }
  if (kind < 9) {
    const c = pick(others);
    return [c, c];
  }
  return pick(escapes);
}

function randomCase() {
  const user = plain(6);
  let written = '';
  let password = '';
  for (let n = 1 + below(8); n > 0; n -= 1) {
    const [piece, meaning] = passwordPiece();
    written += piece;
    password += meaning;
  }
  const host = chance(0.8) ? plain(5).toLowerCase() + '.example.org' : `10.${below(256)}.0.${below(256)}`;
  const port = chance(0.5) ? String(1 + below(65535)) : '';
  const database = chance(0.9) ? plain(8) : '';
  const query = chance(0.3) ? '?pool_min=1' : '';
  return {
    url: `mysql://${user}:${written}@${host}${port ? ':' + port : ''}/${database}${query}`,
    intended: { user, password, host, port: port || '3306', database },
  };
}

function percentDecode(text) {
  const parts = text.split(/(%[0-9a-fA-F]{2})/);
  return Buffer.concat(parts.map((part) => /^%[0-9a-fA-F]{2}$/.test(part)
    ? Buffer.from([parseInt(part.slice(1), 16)]) : Buffer.from(part, 'utf8'))).toString('utf8');
}

// What Node's URL class makes of the URL, in the intended parts' form; null when it rejects it.
function nodeParts(input) {
  let url;
  try {
    url = new URL(input);
  } catch {
    return null;
  }
  const segment = url.pathname.slice(1).split('/')[0];
  return {
    user: percentDecode(url.username),
    password: percentDecode(url.password),
    host: url.hostname,
    port: url.port || '3306',
    database: percentDecode(segment),
  };
}

const sameParts = (a, b) => a !== null && Object.keys(b).every((key) => a[key] === b[key]);

const cutShortTexts = [
  'URL ParseError { the password in database_url holds an unencoded ? or # }',
  'URL ParseError { the password in database_url holds an unencoded /, ? or # (or an @ after the ' +
    'host is not written %40) }',
];

function main() {
  const { dump, count } = randomRunArguments('password_oracle.js', 'database_url_dump', 20000);
  // The forms met in practice first: "@" and "/" in one password, digits that read as a port.
  const fixed = [
    ['inventario', 'Xy@secretpart/rest', 'Xy@secretpart/rest', 'db.example.org', '', 'inventario'],
    ['inventario', '1234/5678', '1234/5678', 'db.example.org', '3306', 'inventario'],
    ['inventario', 'a@b#c', 'a@b#c', 'db.example.org', '', 'inventario'],
    ['inventario', 'a@b', 'a@b', 'db.example.org', '3307', 'inventario'],
    ['inventario', 'a%2Fb', 'a/b', 'db.example.org', '', 'inventario'],
  ].map(([user, written, password, host, port, database]) => ({
    url: `mysql://${user}:${written}@${host}${port ? ':' + port : ''}/${database}`,
    intended: { user, password, host, port: port || '3306', database },
  }));
  const cases = fixed.concat(Array.from({ length: count }, randomCase));
  const lines = dumpLines(dump, cases.map((c) => Buffer.from(c.url, 'utf8')));
  const decode = (hex) => Buffer.from(hex, 'hex').toString('utf8');
  const failures = [];
  let recovered = 0;
  cases.forEach((c, i) => {
    const [status, ...fields] = lines[i].split('\t');
    const ours = status === 'ok'
      ? { user: decode(fields[0]), password: decode(fields[1]), host: decode(fields[2]),
        port: fields[3], database: decode(fields[4]) }
      : { text: decode(fields[0]) };
    const name = JSON.stringify(c.url);
    if (sameParts(nodeParts(c.url), c.intended)) {
      recovered += 1;
      if (status !== 'ok' || !sameParts(ours, c.intended)) {
        failures.push(`${name}: Node recovers the parts, ours gives ${JSON.stringify(ours)}`);
      }
    } else if (status === 'ok' || !cutShortTexts.includes(ours.text)) {
      failures.push(`${name}: Node does not recover the parts (${JSON.stringify(nodeParts(c.url))}),` +
        ` ours gives ${JSON.stringify(ours)}`);
    }
  });
  for (const failure of failures.slice(0, 30)) {
    console.log(failure);
  }
  const refused = cases.length - recovered;
  console.log(`password oracle: ${recovered} URLs read as written, ${refused} refused as cut short`);
  // Both kinds must be common, or the comparison shows nothing.
  if (recovered < cases.length / 10 || refused < cases.length / 10) {
    failures.push('the generator made too few URLs of one kind');
  }
  process.exit(failures.length === 0 ? 0 : 1);
}

main();
