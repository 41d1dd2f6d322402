// Compares inventario's URL parser with Node's built-in URL class over a table of tricky inputs:
// the same accept or reject, and for accepted inputs the same href, scheme, user, password,
// host, port, path, search and hash.
//   node url_cases_oracle.js <path to url_dump>
'use strict';

const { urlFields: fields, urlDumpResults, nodeUrlResult } =
  require('../oracle/oracle_common.js');

const inputs = [
  // Plain forms.
  'mysql://user:pass@host:3306/db',
  'mysql://user:pass@host/db?pool_min=1&pool_max=2',
  'MYSQL://User:Pass@Host/DB',
  'MySQL://h/db',
  'mysql://h',
  'mysql://h/',
  'mysql://u:p@h:3306',
  'mysql://h?pool_min=1',
  'mysql://h:3306?x',
  'mysql://h#x',
  'mysql://h/db?a=1&b=2#frag',
  // Ports.
  'mysql://h:/db',
  'mysql://h:0/db',
  'mysql://h:00003306/db',
  'mysql://h:0000000000000000000000003306/',
  'mysql://h:65535/db',
  'mysql://h:65536/db',
  'mysql://h:99999999999999999999/db',
  'mysql://h:12a/db',
  'mysql://h:-1/db',
  'mysql://h: 1/db',
  'mysql://h:1 /db',
  'mysql://h:+1/db',
  'mysql://h:1:2/db',
  // Empty hosts.
  'mysql://:3306/db',
  'mysql://@h/db',
  'mysql://@/db',
  'mysql://u@/db',
  'mysql://u:p@/db',
  'mysql://u:p@:3306/db',
  'mysql://u:p@h@/db',
  'mysql://u@h:/db',
  'mysql:///db',
  'mysql://',
  'mysql://?q',
  'mysql://#f',
  'mysql://:',
  // No authority: opaque paths and host-less paths.
  'mysql:',
  'mysql:foo',
  'mysql:/db',
  'mysql:/',
  'mysql:/.//a',
  'mysql:/..//a',
  'mysql:foo?bar#baz',
  'mysql:a b',
  'mysql:a ?q',
  'mysql:a\u0001b\u007f',
  'mysql:\u00f1',
  'mysql:\\\\h\\db',
  'mysql:/\\h/db',
  'mysql:h:3306/db',
  // User information.
  'mysql://a:b:c@h/',
  'mysql://a@b@h/',
  'mysql://a:b@c:d@h/',
  'mysql://a:@h/',
  'mysql://:b@h/',
  'mysql://:@h/',
  'mysql://u%40x:p%3Ay@h/db',
  'mysql://\u00fc:\u00f1@h/d',
  'mysql://u p:q r@h/',
  'mysql://a;=[]^|`{}"<>\\:x;=[]^|`{}"<>\\@h/',
  'mysql://a!$&\'()*+,-.~_:b!$&\'()*+,-.~_@h/',
  'mysql://%zz:%@h/',
  'mysql://a\u0001:b\u007f@h/',
  'mysql://a/b@h/',
  'mysql://a?b@h/',
  'mysql://a#b@h/',
  'mysql://admin:12#secret@host/db',
  // Opaque hosts.
  'mysql://exa mple/db',
  'mysql://a<b/',
  'mysql://a>b/',
  'mysql://a^b/',
  'mysql://a|b/',
  'mysql://a[b/',
  'mysql://a]b/',
  'mysql://a[:1]/',
  'mysql://a\u0000b/',
  'mysql://a\\b/',
  'mysql://a%b/',
  'mysql://a%41b/',
  'mysql://\u00f1/',
  'mysql://a\u0001b/',
  'mysql://a\u007fb/',
  'mysql://HoSt/',
  'mysql://a.b-c_d~e!$&\'()*+,;=/',
  'mysql://1.2.3.4/',
  'mysql://0x7f.1/',
  'mysql://999.999.999.999/',
  'mysql://a"b/',
  'mysql://a`b/',
  'mysql://a{b}/',
  'mysql://xn--a.com/',
  // IPv6 hosts.
  'mysql://[::1]/db',
  'mysql://[0:0::1]:3306/db',
  'mysql://u:p@[::1]:3307/db',
  'mysql://[::]/',
  'mysql://[1:2:3:4:5:6:7:8]/',
  'mysql://[1:0:0:4:0:0:0:8]/',
  'mysql://[1:0:0:4:5:0:0:8]/',
  'mysql://[1:0:3:4:5:6:7:8]/',
  'mysql://[0:0:0:0:0:0:0:0]/',
  'mysql://[1:0:0:0:0:0:0:0]/',
  'mysql://[::ffff:192.168.0.1]/',
  'mysql://[::1.2.3.4]/',
  'mysql://[1:2:3:4:5:6:1.2.3.4]/',
  'mysql://[::1.2.3.04]/',
  'mysql://[::1.2.3]/',
  'mysql://[::1.2.3.4.5]/',
  'mysql://[::1.2.3.256]/',
  'mysql://[::1.2.3.]/',
  'mysql://[::.1.2.3]/',
  'mysql://[1:2:3:4:5:6:7:1.2.3.4]/',
  'mysql://[ABCD::EF01]/',
  'mysql://[0001:02::3]/',
  'mysql://[12345::]/',
  'mysql://[1:::2]/',
  'mysql://[1::2::3]/',
  'mysql://[:1]/',
  'mysql://[1:]/',
  'mysql://[1:2:3:4:5:6:7:8:9]/',
  'mysql://[1:2:3:4:5:6:7]/',
  'mysql://[1:2:3:4:5:6:7::]/',
  'mysql://[::1:2:3:4:5:6:7]/',
  'mysql://[::1]x/',
  'mysql://x[::1]/',
  'mysql://[::1/',
  'mysql://[/',
  'mysql://[]/',
  'mysql://[::1]:3306x/',
  'mysql://[::1]:/',
  'mysql://[::1%25eth0]/',
  'mysql://[g::1]/',
  'mysql://[::1]]/',
  'mysql://[\u00f1]/',
  // Paths.
  'mysql://h/a/b/c',
  'mysql://h/a/../b',
  'mysql://h/a/./b',
  'mysql://h/%2e%2E/x',
  'mysql://h/..',
  'mysql://h/.%2e',
  'mysql:/..',
  'mysql://h/%2e./x',
  'mysql://h/a/..',
  'mysql://h/a/.',
  'mysql://h/a/%2E',
  'mysql://h//.a:/.',
  'mysql://h/../../a',
  'mysql://h//a',
  'mysql://h/a b"<>`{}',
  'mysql://h/\u00f1%zz',
  'mysql://h/a?b?c',
  'mysql://h/a#b#c',
  'mysql://h/a\\b',
  'mysql://h/db%2Fx',
  'mysql://h/;x=1@:',
  'mysql://h/a^b',
  'mysql://h/%',
  'mysql://h/a%2',
  // Queries and fragments.
  'mysql://h/?a b"#<>\'`',
  'mysql://h/db?',
  'mysql://h/db?#',
  'mysql://h/db?a=\u00f1',
  'mysql://h/db#\u00f1 a"<>`{}',
  'mysql://h/db?a#b?c#d',
  'mysql://h/db?a\u0001b\u007f',
  // Removed and stripped characters.
  '  mysql://h/db  ',
  '\u0000\u001f mysql://h/db\u0000 ',
  'mys\tql://h\n/d\rb',
  'mysql://h/d b',
  ' \t mysql://h/ \t ',
  'mysql://h/\u0001db',
  'mysql://u:p\t@h/',
  'mysql://h:33\n06/db',
  // Schemes.
  '',
  ' ',
  '\t',
  '//h/db',
  '/db',
  'h:3306/db',
  '3306:x',
  'my sql://h/',
  '+mysql://h',
  'm+.-1:x',
  'mysql',
  ':',
  'a:',
  'mysql//h',
  'foo://h/db',
  'MySql+x://h',
  'postgres://u:p@h/db',
  '\u00f1mysql://h',
  // Special schemes: where the authority starts and ends.
  'http://h/',
  'HTTP://H:80/',
  'https://h:443/x',
  'https://h:80/x',
  'ws://h:80',
  'wss://h:443',
  'ftp://h:21/',
  'http:h/x',
  'http:/h/x',
  'http:///h/x',
  'http:\\\\h\\a\\..\\b',
  'http:/\\/h/',
  'http://h\\x?y',
  'http://u:p@h:8080/x?q#f',
  'http://u:p@h:80',
  'http://a:b@c\\d@h/',
  'http://@h/',
  'http://:@h',
  "http://h/?a'b\"c",
  'http://h/a b"<>`{}',
  'http://h?q#f',
  'http://h#',
  'http://h:/',
  'http://h:0080/',
  // Special schemes: empty hosts and ports.
  'http://',
  'http:',
  'http:/',
  'http:?x',
  'http:#x',
  'http://?x',
  'http:\\\\?x',
  'http://u@/',
  'http://u:p@/x',
  'http://:80/',
  'http://h:65536',
  'http://h:8a',
  'http://h:-1',
  // Special schemes: domains.
  'http://HoSt.Example.ORG/',
  'http://%41.com/',
  'http://a%2Fb/',
  'http://a%zz/',
  'http://exa%mple.com/',
  'http://exa%25mple.com/',
  'http://a b/',
  'http://a%20b/',
  'http://a%00b/',
  'http://a\u0001b/',
  'http://a\u007fb/',
  'http://a^b/',
  'http://a|b/',
  'http://a[b/',
  'http://a%5Bb/',
  'http://%5B::1]/',
  'http://a<b/',
  'http://a*b$c&d\'e(f)g+h,i;j=k!l~m_n/',
  'http://./',
  'http://../',
  'http://a..b/',
  'http://-a-/',
  'http://xn--a/',
  'http://xn--/',
  'http://XN--a.com/',
  'http://a.xn--zz/',
  'http://xn--ab--c/',
  'http://xn--ls8h.la/',
  'http://xn--mnchen-3ya.de/',
  'http://xn--Mnchen-3ya.de/',
  'http://xn--zca/',
  'http://m\u00fcnchen.de/',
  'http://%C3%B1/',
  'http://\u4e2d\u6587/',
  'http://\u4e2d.\u00f1/',
  'http://\u{1f600}/',
  'http://a\u3002b/',
  'http://a\uff0eb/',
  'http://\u00e9.com/',
  'http://xn--\u00e9/',
  'http://\u0080/',
  'http://%C2%80/',
  'http://\ufffd/',
  'http://%FF/',
  'http://\ue000/',
  'http://\ufdd0/',
  // Special schemes: IPv4 and IPv6.
  'http://1.2.3.4/',
  'http://1.2.3.256/',
  'http://1.2.3.4.5/',
  'http://1.2.3.4./',
  'http://1.2.3.4../',
  'http://1..2/',
  'http://0x7f.1/',
  'http://0X7F.0.0.1/',
  'http://017700000001/',
  'http://09.1/',
  'http://a.09/',
  'http://foo.1/',
  'http://foo.1./',
  'http://1.0x1g/',
  'http://0x1g/',
  'http://0x/',
  'http://0x.0x/',
  'http://a.b.c.0x/',
  'http://4294967295/',
  'http://4294967296/',
  'http://0xffffffff/',
  'http://0x100000000/',
  'http://99999999999999999999/',
  'http://256.1/',
  'http://1.16777215/',
  'http://1.16777216/',
  'http://1.2.65535/',
  'http://1.2.65536/',
  'http://%31.2.3.4/',
  'http://[::1]:80/',
  'http://[::1/',
  'http://[::1]x/',
  'http://[1::2::3]/',
  'http://[::1.2.3.256]/',
  'https://[0:0::ffff:10.0.0.1]:8443/',
  // file URLs.
  'file:',
  'file:x',
  'file:/x',
  'file://',
  'file:///',
  'file:///x/y',
  'file://h/x',
  'file://H/x',
  'file://localhost/x',
  'file://LOCALHOST/x',
  'file://localhost',
  'file:\\\\h\\x',
  'file:?q',
  'file:#f',
  'file://h:80/',
  'file://h:/',
  'file://:/',
  'file://u@h/',
  'file://a%zz/',
  'file://[::1]/',
  'file://[/',
  'file://1.2.3.256/',
  'file://0x7f.1/x',
  'file://C:/x',
  'file://host/C:/x',
  'file:C|/x',
  'file:/C|/..',
  'file:///C:/..',
  'file:/x/../../C:',
  'file:///C:/a/../../..',
  'file://h/%41',
  'file://h/a?b\'c',
  'file:///C:x/..',
  'file:///C:x/../..',
  'FILE://h\\a',
  // Where UTS 46 needs its tables: the parser does not map or check these (see withoutTables).
  'http://\u00c9.com/',
  'http://a\u00a0b/',
  'http://a\u00adb/',
  'http://\u00ad/',
  'http://a\u200db/',
  'http://\u0301/',
  'http://\uff21/',
  'http://xn--abc-/',
];

// Where the URL Standard and the URL class of Node 20 part ways; the parser follows the standard.
// The standard has put "^" into the path percent-encode set; a final ".." segment leaves one
// empty segment behind even when there was nothing to remove, which Node 20 drops; and a final
// "." segment goes also after a segment like ".a:", which Node 20 keeps.
const standardDiffers = {
  'mysql://h//.a:/.': { href: 'mysql://h//.a:/', pathname: '//.a:/' },
  'mysql://h/a^b': { href: 'mysql://h/a%5Eb', pathname: '/a%5Eb' },
  'mysql://h/..': { href: 'mysql://h/', pathname: '/' },
  'mysql://h/.%2e': { href: 'mysql://h/', pathname: '/' },
  'mysql:/..': { href: 'mysql:/', pathname: '/' },
  // Node 20 keeps a first file segment that only begins like a drive letter against "..".
  'file:///C:x/..': { href: 'file:///', pathname: '/' },
  'file:///C:x/../..': { href: 'file:///', pathname: '/' },
};

// Domain names that UTS 46 maps or rejects by its tables of Unicode data, which the parser does
// without: it lower-cases ASCII only and checks no joiner, combining mark or ignored code point.
// Each is compared on acceptance alone, as the parser's known limit.
const withoutTables = {
  'http://\u00c9.com/': { ok: true },
  'http://a\u00a0b/': { ok: true },
  'http://a\u00adb/': { ok: true },
  'http://\u00ad/': { ok: true },
  'http://a\u200db/': { ok: true },
  'http://\u0301/': { ok: true },
  'http://\uff21/': { ok: true },
};

// Inputs that Node 20 accepts and the URL Standard rejects: since UTS 46 revision 31 a Punycode
// label must not decode to plain ASCII.
const standardRejects = new Set(['http://xn--abc-/']);

const parserTexts = new Set([
  'invalid international domain name',
  'invalid IPv4 address',
  'empty host',
  'invalid port number',
  'invalid IPv6 address',
  'invalid domain character',
  'relative URL without a base',
]);


function nodeResult(input) {
  if (standardRejects.has(input)) {
    return { ok: false };
  }
  const result = nodeUrlResult(input);
  if (!result.ok) {
    return result;
  }
  Object.assign(result, standardDiffers[input] ?? {});
  return result;
}

function main() {
  if (process.argv.length !== 3) {
    console.error('usage: node url_cases_oracle.js <path to url_dump>');
    process.exit(2);
  }
  const ours = urlDumpResults(process.argv[2], inputs);
  const failures = [];
  inputs.forEach((input, i) => {
    const actual = ours[i];
    const name = JSON.stringify(input);
    if (input in withoutTables) {
      if (actual.ok !== withoutTables[input].ok) {
        failures.push(`${name}: ours ${actual.ok ? 'accepts' : 'rejects'}, a known limit expects otherwise`);
      }
      return;
    }
    const expected = nodeResult(input);
    if (expected.ok !== actual.ok) {
      failures.push(`${name}: Node ${expected.ok ? 'accepts' : 'rejects'}, ours ` +
        (actual.ok ? `accepts as ${JSON.stringify(actual.href)}` : `rejects: ${actual.text}`));
      return;
    }
    if (!actual.ok) {
      if (!parserTexts.has(actual.text)) {
        failures.push(`${name}: unexpected parser text ${JSON.stringify(actual.text)}`);
      }
      return;
    }
    for (const field of fields) {
      if (expected[field] !== actual[field]) {
        failures.push(`${name}: ${field} is ${JSON.stringify(actual[field])}, Node gives ` +
          JSON.stringify(expected[field]));
      }
    }
  });
  const rejected = ours.filter((r) => !r.ok).length;
  console.log(`${inputs.length} inputs compared (${rejected} rejected), ` +
    `${failures.length} differences`);
  for (const failure of failures) {
    console.log(failure);
  }
  process.exit(failures.length === 0 ? 0 : 1);
}

main();
