// Opens a report page in Debian's chromium, headless, and checks what a person would look at.
//   node page_check.js PAGE.html EXPECTED.json [SCREENSHOT.png]
// EXPECTED.json (written by report_page_test.py from the fixture) holds the counts, rows and
// search cases that the page must show. Prints one line per failed check; exit status 1 if any.
"use strict";

const fs = require("fs");
const path = require("path");
const { pathToFileURL } = require("url");
const { withChromium } = require("./chromium");

const [pagePath, expectedPath, screenshotPath] = process.argv.slice(2);
const expected = JSON.parse(fs.readFileSync(expectedPath, "utf8"));
const failures = [];

function check(condition, what) {
  if (!condition) failures.push(what);
  return condition;
}

function same(actual, wanted, what) {
  const a = JSON.stringify(actual);
  const w = JSON.stringify(wanted);
  return check(a === w, what + ": got " + a + ", want " + w);
}

const UNITS = { B: 0, KB: 1, MB: 2, GB: 3, TB: 4, PB: 5 };
// The byte count of a figure like "16 GB", null for other text (as the page must read it).
function bytesOf(text) {
  const m = /^(-?\d+) (B|KB|MB|GB|TB|PB)$/.exec(text);
  return m ? Number(m[1]) * Math.pow(1024, UNITS[m[2]]) : null;
}

function number(text) {
  return Number(text.replace(/\./g, "").replace(/\s/g, ""));
}

async function main() {
  await withChromium(async (browser) => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    const pageUrl = pathToFileURL(path.resolve(pagePath)).href;

    // Every request the page makes; only the page itself may be loaded.
    const requests = [];
    await page.setRequestInterception(true);
    page.on("request", (request) => {
      requests.push(request.url());
      if (request.url() === pageUrl) request.continue();
      else request.abort();
    });
    const errors = [];
    page.on("pageerror", (error) => errors.push("script error: " + error.message));
    page.on("console", (message) => {
      if (message.type() === "error" || message.type() === "warning") errors.push("console: " + message.text());
    });
    // A value that escaped its escaping would be refused by the page's CSP: that is a finding too.
    await page.evaluateOnNewDocument(() => {
      window.__violaciones = [];
      document.addEventListener("securitypolicyviolation", (event) => {
        window.__violaciones.push(event.violatedDirective + " " + event.blockedURI);
      });
    });

    const started = Date.now();
    await page.goto(pageUrl, { waitUntil: "load", timeout: 120000 });
    await page.waitForSelector("body.listo", { timeout: 120000 });
    const interactiveMs = Date.now() - started;

    const text = (selector) => page.$eval(selector, (node) => node.textContent);
    const column = (table, index) =>
      page.$$eval("#" + table + " tbody tr", (rows, i) => rows.map((row) => row.cells[i].textContent), index);
    const rows = (table) =>
      page.$$eval("#" + table + " tbody tr:not(.sin-filas)", (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    const headers = (table) => page.$$eval("#" + table + " thead th", (ths) => ths.map((th) => th.textContent));
    async function clickHeader(table, title) {
      const index = (await headers(table)).findIndex((h) => h === title);
      check(index >= 0, table + " has a column " + title);
      await page.click("#" + table + " thead th:nth-child(" + (index + 1) + ") button");
      return index;
    }
    async function rowsPerPage(table, n) {
      await page.select("#paginas-" + table.replace("tabla-", "") + " select", String(n));
    }
    async function search(words) {
      await page.click("#buscar", { clickCount: 3 });
      await page.keyboard.press("Backspace");
      if (words) await page.type("#buscar", words);
      // The count line says how many machines match once the table is filtered.
      await page.waitForFunction(
        (w) => {
          const s = document.getElementById("buscar");
          return s.value === w && document.getElementById("conteo-equipos").dataset.busqueda === w;
        }, { timeout: 30000 }, words);
    }

    // The summary.
    same(await text("#total-equipos"), String(expected.machines), "machine count in #total-equipos");
    same(number(await text("#total-ejecuciones")), expected.runs, "runs in the summary");
    same(number(await text("#total-personas")), expected.people, "distinct people in the summary");
    same(number(await text("#total-sin-reportar")), expected.stale.length, "silent machines in the summary");

    // The machine table: the first page of rows, the count of all of them, and the next page.
    const firstPage = await rows("tabla-equipos");
    same(firstPage.length, Math.min(100, expected.machines), "rows on the first page of the machine table");
    check((await text("#conteo-equipos")).includes("de " + expected.machines.toLocaleString("es-ES")),
      "the machine table says it holds " + expected.machines + " machines: " + (await text("#conteo-equipos")));
    same((await headers("tabla-equipos")).map((h) => h.trim()), expected.machineColumns, "machine table columns");
    if (expected.machines > 100) {
      await page.click("#paginas-equipos button:last-of-type");
      const secondPage = await rows("tabla-equipos");
      same(secondPage.length, Math.min(100, expected.machines - 100), "rows on the second page");
      check(secondPage[0][0] !== firstPage[0][0], "the second page shows other machines");
      await page.click("#paginas-equipos button:first-of-type");
    }

    // Every machine, each hostile value shown as the characters it is.
    await rowsPerPage("tabla-equipos", 1000);
    const allRows = await rows("tabla-equipos");
    same(allRows.length, expected.machines, "rows with 1000 per page");
    const names = allRows.map((r) => r[0]);
    for (const value of expected.hostile) {
      const row = allRows.find((r) => r[0] === value);
      if (check(row, "a machine named " + JSON.stringify(value) + " is shown as that text")) {
        same(row.slice(0, 8), [value, value, value, value, value, value, value, value],
          "every column of the machine " + JSON.stringify(value));
      }
    }
    same(names.filter((n) => expected.caseMachine.includes(n)).length, 1, "one row for a name seen in two letter cases");
    for (const machine of expected.machineRows) {
      const row = allRows.find((r) => r[0] === machine[0]);
      if (check(row, "machine " + machine[0] + " is in the table")) same(row, machine, "row of " + machine[0]);
    }

    // Sorting by memory orders by size: 512 MB, 4 GB, 8 GB, 16 GB, 64 GB, then what is not a figure.
    const memory = await clickHeader("tabla-equipos", "Memoria");
    let shown = await column("tabla-equipos", memory);
    let sizes = shown.map(bytesOf);
    const figures = sizes.filter((b) => b !== null);
    same(figures, [...figures].sort((a, b) => a - b), "memory ascending by size");
    check(shown.lastIndexOf("8 GB") < shown.indexOf("64 GB") && shown.indexOf("64 GB") >= 0,
      "64 GB after 8 GB when sorted by memory");
    check(sizes.indexOf(null) === -1 || sizes.slice(sizes.indexOf(null)).every((b) => b === null),
      "memory that is not a figure comes after every figure");
    await clickHeader("tabla-equipos", "Memoria");
    shown = await column("tabla-equipos", memory);
    sizes = shown.map(bytesOf);
    same(sizes.filter((b) => b !== null), [...figures].sort((a, b) => b - a), "memory descending by size");
    check(shown.indexOf("64 GB") < shown.indexOf("8 GB"), "64 GB before 8 GB when sorted down");
    const disk = await clickHeader("tabla-equipos", "Disco");
    const disks = (await column("tabla-equipos", disk)).map(bytesOf).filter((b) => b !== null);
    same(disks, [...disks].sort((a, b) => a - b), "disk ascending by size (1 TB after 953 GB)");
    await clickHeader("tabla-equipos", "Equipo");

    // The search box filters over every column and every machine, not only the page shown.
    await rowsPerPage("tabla-equipos", 50);
    for (const c of expected.searches) {
      await search(c.words);
      const found = await rows("tabla-equipos");
      const count = await text("#conteo-equipos");
      check(c.count === 0 ? count.startsWith("Ninguna") : count.includes("de " + c.count.toLocaleString("es-ES")),
        "search " + JSON.stringify(c.words) + " counts " + c.count + ": " + count);
      same(found.length, Math.min(50, c.count), "rows shown for search " + JSON.stringify(c.words));
      if (c.names) same(found.map((r) => r[0]).sort(), [...c.names].sort(), "machines found by " + JSON.stringify(c.words));
    }
    await search("");
    check((await text("#conteo-equipos")).includes("de " + expected.machines.toLocaleString("es-ES")) &&
      !(await text("#conteo-equipos")).includes("filtradas"), "an empty search shows every machine again");

    // Changes: one row each, the drops of memory or disk marked.
    await rowsPerPage("tabla-cambios", 1000);
    const changes = await rows("tabla-cambios");
    same(changes.length, expected.changes.length, "rows of the changes table");
    const when = changes.map((r) => r[6]);
    same(when, [...when].sort().reverse(), "changes newest first");
    for (const change of expected.changes) {
      const row = changes.find((r) => r[0] === change.machine && r[1] === change.field && r[2] === change.before && r[3] === change.after);
      check(row, "the change " + JSON.stringify(change) + " is in the table");
    }
    const marked = await page.$$eval("#tabla-cambios tbody tr", (trs) => trs.map((tr) => {
      const style = getComputedStyle(tr.cells[0]);
      return [tr.cells[0].textContent, tr.cells[1].textContent, style.color, style.backgroundColor];
    }));
    const plain = marked.find((m) => !expected.drops.some((d) => d[0] === m[0] && d[1] === m[1]));
    const drops = marked.filter((m) => plain && (m[2] !== plain[2] || m[3] !== plain[3])).map((m) => [m[0], m[1]]);
    same(drops.sort(), [...expected.drops].sort(), "the changes that stand out are the drops of memory or disk");

    // Silent machines, oldest first.
    same((await rows("tabla-sin-reportar")).map((r) => r[0]), expected.stale, "silent machines, oldest first");

    // Charts: each draws its numbers as text.
    const charts = await page.$$eval("#graficos figure", (figures) => figures.map((f) => ({
      id: f.id,
      title: f.querySelector("figcaption").textContent,
      svg: f.querySelectorAll("svg").length,
      labels: [...f.querySelectorAll("svg text.etiqueta")].map((t) => t.firstChild.textContent),
      numbers: [...f.querySelectorAll("svg text.cifra")].map((t) => t.textContent),
      weeks: [...f.querySelectorAll("table tbody tr")].map((tr) => tr.cells[1].textContent),
    })));
    same(charts.map((c) => c.id), ["grafico-fabricantes", "grafico-modelos", "grafico-memoria", "grafico-disco", "grafico-semanas"], "the five charts");
    for (const c of charts) check(c.svg === 1, "chart " + c.id + " is drawn as SVG");
    const byId = Object.fromEntries(charts.map((c) => [c.id, c]));
    const total = (c) => c.numbers.reduce((s, n) => s + number(n), 0);
    same(total(byId["grafico-fabricantes"]), expected.machines, "machines by manufacturer add up to the machines");
    same(total(byId["grafico-memoria"]), expected.machines, "memory bands add up to the machines");
    same(total(byId["grafico-disco"]), expected.machines, "disk bands add up to the machines");
    const bands = byId["grafico-memoria"];
    same(number(bands.numbers[bands.labels.indexOf("No es una cifra")]), expected.memoryNotFigures, "memory that is not a figure, counted apart");
    same(bands.labels.slice(0, 6), expected.memoryBands.map((b) => b[0]), "memory band labels");
    same(bands.numbers.slice(0, 6).map(number), expected.memoryBands.map((b) => b[1]), "machines in each memory band");
    const makers = byId["grafico-fabricantes"];
    for (const [maker, count] of expected.manufacturers) {
      const i = makers.labels.indexOf(maker);
      if (check(i >= 0, "manufacturer " + maker + " in the chart")) same(number(makers.numbers[i]), count, "machines of " + maker);
    }
    same(byId["grafico-modelos"].labels.length, 11, "ten models and the rest");
    same(byId["grafico-semanas"].weeks.reduce((s, n) => s + number(n), 0), expected.runs, "runs per week add up to the runs");

    // Nothing injected ran, nothing was refused, nothing was loaded but the page.
    same(await page.evaluate(() => window.__inyectado), undefined, "no injected script or handler ran");
    same(await page.evaluate(() => window.__violaciones), [], "no content-security-policy violation");
    same(await page.evaluate(() => [...document.querySelectorAll("*")].flatMap((e) =>
      [...e.attributes].filter((a) => /^on/i.test(a.name) || /^(src|href)$/i.test(a.name)).map((a) => e.tagName + " " + a.name))),
    [], "no element with a handler, src or href");
    same(await page.evaluate(() => document.querySelectorAll("script").length), 2, "only the page's two script blocks");
    same(requests, [pageUrl], "requests made by the page");
    same(errors, [], "errors and warnings on the console");

    if (screenshotPath) {
      await page.reload({ waitUntil: "load" });
      await page.waitForSelector("body.listo");
      await page.screenshot({ path: screenshotPath, fullPage: false });
    }
    console.log("page interactive after " + interactiveMs + " ms");
  });
}

main().then(() => {
  for (const f of failures) console.log("FAILED: " + f);
  console.log(failures.length ? failures.length + " checks failed" : "all checks passed");
  process.exit(failures.length ? 1 : 0);
}, (error) => {
  console.log("FAILED: " + (error && error.stack ? error.stack : error));
  process.exit(1);
});
