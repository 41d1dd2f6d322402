// The page's CSV field function, taken out of the page as the build put it into the program
// (report_page.h), against the table of cases that the command line's writer is checked against
// (csv_cases.json, csv_test.cpp): both exports write the same fields.
//   INVENTARIO_REPORT_PAGE_HEADER=.../report_page.h node --test page_csv_test.js
"use strict";

const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");

// The page's text from the generated header: its raw string literals, joined.
function pageOf(header) {
  const text = fs.readFileSync(header, "utf8");
  let page = "";
  for (const m of text.matchAll(/R"(pg\d+)\(([\s\S]*?)\)\1"/g)) page += m[2];
  assert.ok(page.includes("<script>"), header + " holds the page");
  return page;
}

// The source of a function of the page's script: from its "function NAME(" line to the first
// line that closes it at the same indentation.
function functionSource(page, name) {
  const lines = page.split("\n");
  const start = lines.findIndex((l) => new RegExp("^\\s*function " + name + "\\(").test(l));
  assert.ok(start >= 0, "the page has a function " + name);
  const indent = /^\s*/.exec(lines[start])[0];
  const end = lines.findIndex((l, i) => i > start && l === indent + "}");
  assert.ok(end > start, "the function " + name + " ends");
  return lines.slice(start, end + 1).join("\n");
}

// UTF-8 as the page's download writes it (a lone surrogate, which stands for an ill-formed
// byte in the table, becomes U+FFFD, as the command line repairs the byte).
const utf8 = (text) => Buffer.from(new TextEncoder().encode(text)).toString("hex");

const header = process.env.INVENTARIO_REPORT_PAGE_HEADER;
const table = JSON.parse(fs.readFileSync(path.join(__dirname, "csv_cases.json"), "utf8"));

test("the page's export writes each field as the command line does", () => {
  assert.ok(header, "INVENTARIO_REPORT_PAGE_HEADER names the built page's header");
  // Built from its own source alone: it may use nothing else of the page.
  const campoCsv = new Function(functionSource(pageOf(header), "campoCsv") + "\nreturn campoCsv;")();
  assert.ok(table.cases.length >= 40);
  const differing = [];
  for (const c of table.cases) {
    const got = campoCsv(c.text);
    if (utf8(got) !== utf8(c.field)) differing.push(JSON.stringify(c.text) + " gave " + JSON.stringify(got) + ", want " + JSON.stringify(c.field));
  }
  assert.deepStrictEqual(differing, []);
});
