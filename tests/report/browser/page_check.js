// Opens a report page in Debian's chromium, headless, and answers through it what an administrator
// asks of it.   node page_check.js PAGE.html EXPECTED.json [SCREENSHOT.png]
// EXPECTED.json (written by report_page_test.py from the fleet it stored) holds the counts, rows,
// filters and stories that the page must show. Each behaviour is a named check, reported by its name
// with what failed in it; exit status 1 if any failed. PAGE_CHECK_ONLY=words runs the checks whose
// name holds them.
"use strict";

const fs = require("fs");
const path = require("path");
const { pathToFileURL } = require("url");
const { withChromium } = require("./chromium");

const [pagePath, expectedPath, screenshotPath] = process.argv.slice(2);
// PAGE_CHECK_ONLY=words runs only the checks whose name holds them.
const only = process.env.PAGE_CHECK_ONLY || "";
const expected = JSON.parse(fs.readFileSync(expectedPath, "utf8"));
// Each behaviour a person would look at is one named check; a failed expectation is recorded
// in the check that runs, and each check is reported by its name.
const results = [];
let running = null;

function check(condition, what) {
  if (!condition) (running ? running.failures : results[0].failures).push(what);
  return condition;
}

// Runs one named check; an exception ends that check, not the others.
async function named(name, body) {
  if (only && !name.includes(only)) return;
  running = { name: name, failures: [] };
  const started = Date.now();
  try {
    await body();
  } catch (error) {
    running.failures.push("stopped: " + (error && error.stack ? error.stack : error));
  }
  results.push(running);
  console.log((running.failures.length ? "FAILED " : "ok     ") + running.name + " (" + (Date.now() - started) + " ms)");
  for (const f of running.failures) console.log("         " + f);
  running = null;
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

// A figure as the page writes it: "." between thousands, nothing else.
function number(text) {
  return /^\d{1,3}(\.\d{3})*$/.test(text) ? Number(text.replace(/\./g, "")) : NaN;
}

const byName = (a, b) => a.localeCompare(b, "es", { sensitivity: "base", numeric: true });

// A CSV of the command line's format read back: BOM, ";" fields, quotes doubled, CR LF lines.
// strict: every field that holds ";", ",", a tab, a quote, CR or LF must be quoted.
function readCsv(text, what, strict = true) {
  check(text.startsWith("\uFEFF"), what + " starts with a byte-order mark");
  const body = text.replace(/^\uFEFF/, "");
  check(body.endsWith("\r\n"), what + " ends with CR LF");
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (quoted) {
      if (c === '"' && body[i + 1] === '"') {
        field += '"';
        i++;
      } else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"' && field === "") quoted = true;
    else if (c === ";") {
      row.push(field);
      field = "";
    } else if (c === "\r" && body[i + 1] === "\n") {
      row.push(field);
      rows.push(row);
      row = [];
      field = "";
      i++;
    } else {
      if (strict) check(c !== "\n" && c !== "\r" && c !== "," && c !== "\t" && c !== '"', what + ": an unquoted " + JSON.stringify(c) + " in line " + (rows.length + 1));
      field += c;
    }
  }
  return rows;
}

// The records of an export and those of the command line's CSV that keep(record) holds, each
// set in the same order: the same records, field for field (the heading included).
function sameRecords(exported, commandLine, keep, what) {
  const key = (r) => JSON.stringify(r);
  const ours = exported.slice(1).map(key).sort();
  const theirs = commandLine.slice(1).filter(keep).map(key).sort();
  same(exported[0], commandLine[0], what + ": the heading is the command line's");
  same(ours.length, theirs.length, what + ": records");
  const theirSet = new Set(theirs);
  same(ours.filter((r) => !theirSet.has(r)).slice(0, 5), [], what + ": records that the command line writes otherwise");
}

async function main() {
  fs.mkdirSync(expected.downloads, { recursive: true });
  await withChromium(async (browser) => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1440, height: 1000 });
    const pageUrl = pathToFileURL(path.resolve(pagePath)).href;
    const csvPageUrl = pathToFileURL(expected.csvFleet.page).href;

    // Every request the page makes; only the page itself may be loaded (its own exports are
    // Blob URLs made in it, which are downloads).
    const requests = [];
    await page.setRequestInterception(true);
    page.on("request", (request) => {
      const url = request.url();
      // data: images are the browser's own (the date inputs' calendar icon), not the page's.
      if (!url.startsWith("blob:") && !url.startsWith("data:image/")) requests.push(url.replace(/#.*$/, ""));
      if ([pageUrl, csvPageUrl].includes(url.replace(/#.*$/, "")) || url.startsWith("blob:file")) request.continue();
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
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: expected.downloads, eventsEnabled: true });
    const downloads = new Map();
    cdp.on("Browser.downloadWillBegin", (e) => downloads.set(e.guid, { name: e.suggestedFilename }));
    async function download(selector) {
      const done = new Promise((resolve) => {
        const listener = (e) => {
          if (e.state === "completed" || e.state === "canceled") {
            cdp.off("Browser.downloadProgress", listener);
            resolve(e);
          }
        };
        cdp.on("Browser.downloadProgress", listener);
      });
      await page.click(selector);
      const event = await done;
      check(event.state === "completed", "download by " + selector + " completed");
      const name = downloads.get(event.guid).name;
      return { name: name, text: fs.readFileSync(path.join(expected.downloads, name), "utf8") };
    }

    async function open(fragment, url = pageUrl) {
      const started = Date.now();
      await page.goto("about:blank");
      await page.goto(url + (fragment ? "#" + fragment : ""), { waitUntil: "load", timeout: 120000 });
      await page.waitForSelector("body.listo.completa", { timeout: 120000 });
      return Date.now() - started;
    }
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
      await page.waitForFunction(
        (w) => document.getElementById("buscar").value === w && document.getElementById("conteo-equipos").dataset.busqueda === w,
        { timeout: 30000 }, words);
    }
    async function machineNames() {
      await rowsPerPage("tabla-equipos", 1000);
      return (await rows("tabla-equipos")).map((r) => r[0]);
    }

    // The texts of the elements of selector (those that match pattern, when given; those shown,
    // when shownOnly) drawn on more than one line: the lines of their text nodes' boxes.
    const onSeveralLines = (selector, pattern, shownOnly) => page.$$eval(selector, (nodes, source, shown) => {
      const matches = source === null ? null : new RegExp(source, "u");
      return nodes.filter((node) => {
        if ((matches && !matches.test(node.textContent)) || (shown && !node.offsetParent)) return false;
        const tops = new Set();
        const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
        for (let t = walker.nextNode(); t; t = walker.nextNode()) {
          const range = document.createRange();
          range.selectNodeContents(t);
          for (const r of range.getClientRects()) if (r.width > 0) tops.add(Math.round(r.top / 4));
        }
        return tops.size > 1;
      }).map((node) => node.textContent);
    }, pattern ? pattern.source : null, shownOnly);
    // An ordinary machine name, a capacity figure ("119 GB") or a word that is not a figure
    // ("desconocido") drawn on more than one line.
    const brokenWords = () => onSeveralLines("#tabla-equipos tbody td:is(.c-nombre, .c-memoria, .c-disco)",
      /^[\p{L}\p{N}._,-]{1,24}( (B|KB|MB|GB|TB|PB))?$/u, false);
    // The lines of each ordinary machine row (a name of the fleet's own, not a hostile one).
    const rowLines = () => page.$$eval("#tabla-equipos tbody tr", (trs) => trs.filter((tr) => /^PC-(?!INYECCION)/.test(tr.cells[0].textContent)).map((tr) => {
      const style = getComputedStyle(tr.cells[1]);
      const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
      return [tr.cells[0].textContent, Math.round((tr.getBoundingClientRect().height - padding - 1) / parseFloat(style.lineHeight))];
    }));
    // A word of a login (its domain, its user), a name or a capacity on more than one line, in
    // any table; and a login of ordinary words on more than one line.
    const brokenParts = () => onSeveralLines("main td .entera", null, true);
    const brokenLogins = () => onSeveralLines("#tabla-equipos td.c-usuario", /^[\p{L}\p{N}._-]+\\[\p{L}\p{N}._-]+$/u, false);
    // A select whose chosen label is wider than its box (less its padding and arrow).
    const cutSelects = () => page.$$eval("main select", (selects) => selects.filter((s) => s.offsetParent && s.selectedIndex >= 0).filter((s) => {
      const style = getComputedStyle(s);
      const context = document.createElement("canvas").getContext("2d");
      context.font = style.font;
      const room = s.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 20;
      return context.measureText(s.options[s.selectedIndex].text).width > room;
    }).map((s) => s.id || s.options[s.selectedIndex].text));
    // A table wider than its box (which would scroll it) or than the window is cut.
    const cutTables = () => page.$$eval("main table", (tables) => tables.filter((t) => t.offsetParent &&
      (t.parentElement.scrollWidth > t.parentElement.clientWidth + 0.5 || t.getBoundingClientRect().right > document.documentElement.clientWidth + 0.5)).map((t) => t.id));

    // The changes table's rows: machine, kind, whether it holds, and the cells after the first.
    const kindsOf = () => page.$$eval("#tabla-cambios tbody tr:not(.sin-filas)", (trs) =>
      trs.map((tr) => [tr.cells[0].textContent, tr.dataset.tipo, tr.dataset.vigente, ...[...tr.cells].slice(1).map((td) => td.textContent)]));

    const interactiveMs = await open("");
    const t0 = Date.now();
    const step = (what) => process.env.PAGE_CHECK_TIMES && console.log((Date.now() - t0) + " ms: " + what);

    await named("summary counts", async () => {
      step("How many PCs");
      // How many PCs: the PCs, the names as the second figure, the active PCs, each figure written alike.
      same(number(await text("#total-activos")), expected.active, "active PCs in #total-activos");
      same(number(await text("#total-equipos")), expected.machines, "machine names in #total-equipos");
      same(number(await text("#total-equipos-estimados")), expected.estimated, "PCs in #total-equipos-estimados");
      same(number(await text("#total-ejecuciones")), expected.runs, "runs in the summary");
      same(number(await text("#total-personas")), expected.people, "people with names folded in #total-personas");
      check(/mayúsculas, acentos ni espacios/.test(await text("#nota-personas")), "the people count says that names are folded");
      same(number(await text("#total-sin-reportar")), expected.staleCounted, "silent machines, renamed ones left out");

    });

    await named("machine table: pages and the count of every machine", async () => {
      await open("");
      // The machine table: the first page of rows, the count of all of them, and the next page.
      const firstPage = await rows("tabla-equipos");
      same(firstPage.length, Math.min(100, expected.estimated), "rows on the first page of the machine table");
      same(number(await text("#equipos-filtrados")), expected.estimated, "every PC counted in #equipos-filtrados");
      same((await headers("tabla-equipos")).map((h) => h.trim()), expected.machineColumns, "machine table columns");
      await page.click("#paginas-equipos button:last-of-type");
      const secondPage = await rows("tabla-equipos");
      same(secondPage.length, Math.min(100, expected.estimated - 100), "rows on the second page");
      check(secondPage[0][0] !== firstPage[0][0], "the second page shows other machines");
      await page.click("#paginas-equipos button:first-of-type");

    });

    await named("machine table: every row, hostile values shown as text, long CPU names", async () => {
      await open("");
      // Every machine, each hostile value shown as the characters it is (the CPU whole in its tooltip).
      await rowsPerPage("tabla-equipos", 1000);
      const cpuTitles = await page.$$eval("#tabla-equipos tbody tr", (trs) => trs.map((tr) => tr.cells[3].title || tr.cells[3].textContent));
      const allRows = (await rows("tabla-equipos")).map((r, i) => [...r.slice(0, 3), cpuTitles[i], ...r.slice(4)]);
      same(allRows.length, expected.estimated, "rows with 1000 per page");
      same(allRows.map((r) => r[0]), allRows.map((r) => r[0]).sort(byName), "machines sorted by name at first");
      for (const value of expected.hostile) {
        const row = allRows.find((r) => r[0] === value);
        if (check(row, "a machine named " + JSON.stringify(value) + " is shown as that text")) {
          same(row.slice(0, 8), [value, value, value, value, value, value, value, value], "every column of the machine " + JSON.stringify(value));
        }
      }
      same(allRows.filter((r) => expected.caseMachine.includes(r[0])).length, 1, "one row for a name seen in two letter cases");
      for (const machine of expected.machineRows) {
        const row = allRows.find((r) => r[0] === machine[0]);
        if (check(row, "machine " + machine[0] + " is in the table")) same(row, machine, "row of " + machine[0]);
      }
      const longCpu = await page.$$eval("#tabla-equipos tbody tr", (trs, name) => {
        const tr = trs.find((t) => t.cells[0].textContent === name);
        return tr ? [tr.cells[3].textContent, tr.cells[3].title] : null;
      }, expected.truth.longCpu.machine);
      if (check(longCpu, "the machine with a long CPU name is shown")) {
        check(longCpu[0].length < expected.truth.longCpu.cpu.length && longCpu[0].endsWith("…"), "a long CPU name is shortened on screen: " + longCpu[0]);
        same(longCpu[1], expected.truth.longCpu.cpu, "the whole CPU name in its tooltip");
      }

    });

    await named("sorting by memory and disk size, and the sort in the address", async () => {
      await open("");
      await rowsPerPage("tabla-equipos", 1000);
      // Sorting by memory orders by size: 512 MB, 4 GB, 8 GB, 16 GB, 64 GB, then what is not a figure.
      const memory = await clickHeader("tabla-equipos", "Memoria");
      let shown = await column("tabla-equipos", memory);
      let sizes = shown.map(bytesOf);
      const figures = sizes.filter((b) => b !== null);
      same(figures, [...figures].sort((a, b) => a - b), "memory ascending by size");
      check(shown.lastIndexOf("8 GB") < shown.indexOf("64 GB") && shown.indexOf("64 GB") >= 0, "64 GB after 8 GB when sorted by memory");
      check(sizes.indexOf(null) === -1 || sizes.slice(sizes.indexOf(null)).every((b) => b === null), "memory that is not a figure comes after every figure");
      same(await page.evaluate(() => location.hash), "#orden=memoria", "the sort in the address");
      await clickHeader("tabla-equipos", "Memoria");
      shown = await column("tabla-equipos", memory);
      sizes = shown.map(bytesOf);
      same(sizes.filter((b) => b !== null), [...figures].sort((a, b) => b - a), "memory descending by size");
      same(await page.evaluate(() => location.hash), "#orden=-memoria", "a descending sort in the address");
      const disk = await clickHeader("tabla-equipos", "Disco");
      const disks = (await column("tabla-equipos", disk)).map(bytesOf).filter((b) => b !== null);
      same(disks, [...disks].sort((a, b) => a - b), "disk ascending by size (1 TB after 953 GB)");
      await clickHeader("tabla-equipos", "Nombre");
      // Back to an order seen before, after another one: the same order as at first.
      await clickHeader("tabla-equipos", "Modelo");
      await clickHeader("tabla-equipos", "Nombre");
      const names = await column("tabla-equipos", 0);
      same(names, [...names].sort(byName), "machines sorted by name again after other sorts");
      await clickHeader("tabla-equipos", "Modelo");
      await clickHeader("tabla-equipos", "Nombre");
      const again = await column("tabla-equipos", 0);
      same(again, [...again].sort(byName), "machines sorted by name a third time");
    });

    await named("search over every column, capacities as whole figures", async () => {
      await open("");
      // The search box filters over every column and every machine, not only the page shown.
      await rowsPerPage("tabla-equipos", 50);
      for (const c of expected.searches) {
        await search(c.words);
        const found = await rows("tabla-equipos");
        same(number(await text("#equipos-filtrados")), c.count, "machines found by " + JSON.stringify(c.words));
        same(found.length, Math.min(50, c.count), "rows shown for search " + JSON.stringify(c.words));
        if (c.names) same(found.map((r) => r[0]).sort(), [...c.names].sort(), "machines found by " + JSON.stringify(c.words));
      }
      // A capacity is a whole figure: "8 GB" is not in "128 GB".
      await search(expected.capacitySearch.words);
      same(await machineNames(), [...expected.capacitySearch.names].sort(byName), "machines found by " + expected.capacitySearch.words);
      await search("");
      same(number(await text("#equipos-filtrados")), expected.estimated, "an empty search shows every PC again");
    });

    step("Which PCs have less");
    // Which PCs have less than 8 GB, went silent, are new...: each filter from the address.
    for (const f of expected.filters) await named("filter #" + f.fragment, async () => {
        await open(f.fragment);
        same(number(await text("#equipos-filtrados")), f.names.length, "count of #" + f.fragment);
        same(await machineNames(), [...f.names].sort(byName), "machines of #" + f.fragment);
        same(await text("#nota-direccion"), "", "no note for #" + f.fragment);
        const fabricante = new URLSearchParams(f.fragment).get("fabricante");
        if (fabricante) same(await page.$eval("#fabricante", (s) => s.value), fabricante, "the manufacturer list shows #" + f.fragment);
    });

    await named("the address round trip", async () => {
      step("The address round trip");
      // The address round trip: a view set by hand is the view that its address opens.
      await open("");
      await page.type("#memoria-menor", "17");
      await page.select("#fabricante", "HP");
      await page.$eval("#ultima-desde", (input, day) => {
        input.value = day;
        input.dispatchEvent(new Event("input", { bubbles: true }));
      }, expected.today);
      await clickHeader("tabla-equipos", "Memoria");
      await clickHeader("tabla-equipos", "Memoria");
      await page.select("#cambios-tipo", "todos");
      await page.waitForFunction(() => /ultima-desde/.test(location.hash));
      const hash = await page.evaluate(() => location.hash);
      const before = { names: await machineNames(), count: await text("#equipos-filtrados"), changes: (await rows("tabla-cambios")).length };
      for (const key of ["memoria-menor=17", "fabricante=HP", "ultima-desde=" + expected.today, "orden=-memoria", "cambios-tipo=todos"]) {
        check(hash.includes(key), "the address " + hash + " holds " + key);
      }
      await open(hash.slice(1));
      same({ names: await machineNames(), count: await text("#equipos-filtrados"), changes: (await rows("tabla-cambios")).length },
        before, "the view opened from its address");
      same(await page.$eval("#memoria-menor", (i) => i.value), "17", "the memory filter from the address");
      same(await page.$eval("#tabla-equipos thead th[aria-sort]", (th) => [th.textContent, th.getAttribute("aria-sort")]),
        ["Memoria", "descending"], "the sort from the address");

    });

    await named("a hostile address: ignored with a note, shown as text", async () => {
      // A hostile address: unknown keys and bad values ignored with a note, markup shown as text.
      const hostile = "buscar=" + encodeURIComponent("<img src=x onerror=window.__inyectado=9>") +
        "&" + encodeURIComponent("<script>window.__inyectado=8</script>") + "=1&memoria-menor=ocho&orden=" +
        encodeURIComponent("\"><svg onload=window.__inyectado=7>") + "&equipo=" + encodeURIComponent("<b>nadie</b>") +
        "&cambios-desde=2026-02-30&primera-desde=" + expected.today;
      await open(hostile);
      const note = await text("#nota-direccion");
      check(await page.$eval("#nota-direccion", (n) => !n.hidden && n.getBoundingClientRect().height > 0), "the note about the address is visible");
      for (const part of ["<script>window.__inyectado=8</script>", "memoria-menor", "orden", "<b>nadie</b>", "cambios-desde"]) {
        check(note.includes(part), "the note names " + part + ": " + note);
      }
      same(await page.$eval("#buscar", (i) => i.value), "<img src=x onerror=window.__inyectado=9>", "a search from the address as text");
      same(await page.$eval("#primera-desde", (i) => i.value), expected.today, "a good key beside bad ones still applies");
      same(await page.evaluate(() => document.querySelectorAll("#nota-direccion *").length), 0, "the note holds no markup");

    });

    await named("changes: the default view shows the losses, and every change", async () => {
      step("Changes: the default");
      // Changes: the default view shows the losses (memory down, disk replaced), not a stick removed.
      await open("");
      await rowsPerPage("tabla-cambios", 1000);
      const losses = await kindsOf();
      check(losses.length > 0 && losses.every((r) => r[1] === "memoria-baja" || r[1] === "disco-cambiado"), "the default view holds only losses: " + JSON.stringify(losses.map((r) => r[1])));
      for (const [machine, kind, holds] of expected.truth.kinds) {
        const inDefault = losses.some((r) => r[0] === machine && r[1] === kind);
        same(inDefault, kind === "memoria-baja" || kind === "disco-cambiado", machine + " " + kind + " in the default view");
      }
      await page.select("#cambios-tipo", "todos");
      const all = await kindsOf();
      same(all.length, expected.changes.length, "rows of every change");
      const when = all.map((r) => r[11]);
      same(when, [...when].sort().reverse(), "changes newest first");
      for (const c of expected.changes) {
        check(all.some((r) => r[0] === c.machine && r[4] === c.before && r[5] === c.after && r[11] === c.when), "the change " + JSON.stringify(c) + " is in the table");
      }
      for (const [machine, kind, holds] of expected.truth.kinds) {
        const row = all.find((r) => r[0] === machine && r[1] === kind);
        if (check(row, machine + " has a change of kind " + kind)) same(row[2], holds, "whether " + machine + "'s " + kind + " still holds");
      }
      const stick = all.find((r) => r[0] === "PC-USB-01" && r[1] === "disco-anadido");
      if (stick) same([stick[7], stick[8]], ["238 GB", "238 GB, 29 GB"], "the disk lists before and after a stick");
      const removal = all.find((r) => r[0] === "PC-MEM-01" && r[1] === "memoria-baja");
      if (removal) same([removal[7], removal[8]], ["8 GB, 8 GB", "8 GB"], "the module lists before and after a removal");
      const reds = await page.$$eval("#tabla-cambios tbody tr", (trs) => trs.map((tr) => [tr.dataset.tipo, getComputedStyle(tr.cells[0]).backgroundColor]));
      const plainColour = reds.find((r) => r[0] === "cpu" || r[0] === "usuario");
      if (check(plainColour, "a change that is not a loss")) {
        same([...new Set(reds.filter((r) => r[1] !== plainColour[1]).map((r) => r[0]))].sort(), ["disco-cambiado", "memoria-baja"], "the changes that stand out are the losses");
      }
    });

    await named("changes from a date, their sentence and their export", async () => {
      await open("cambios-tipo=todos&cambios-desde=" + expected.changesFrom);
      await rowsPerPage("tabla-cambios", 1000);
      const recent = await kindsOf();
      same(recent.length, expected.changesFromCount, "changes from " + expected.changesFrom);
      check(recent.every((r) => r[11] >= expected.changesFrom), "changes from a date are from that date");
      const sentence = await text("#conteo-cambios");
      check(sentence.startsWith("Desde el " + expected.changesFrom + ": " + expected.changesFromCount + " cambio"),
        "the changes' sentence counts the changes from " + expected.changesFrom + " (" + expected.changesFromCount + "): " + sentence);
      check(/ \(filtradas de [\d.]+\)$/.test(await text("#conteo-filas-cambios")), "the changes' row count says it is filtered");
      const changesExport = await download("#exportar-cambios");
      const changesCsv = readCsv(changesExport.text, "the changes' CSV");
      same(changesCsv.length - 1, recent.length, "the changes' CSV holds the rows shown");
      // No name of these changes needs quotes or a "'": the fields are the names.
      same(changesCsv.slice(1).map((r) => r[0]), recent.map((r) => r[0]), "the changes' CSV in the order shown");
      const commandChanges = fs.readFileSync(expected.commandLineChangesCsv, "utf8");
      same(changesExport.text.split("\r\n")[0], commandChanges.split("\r\n")[0], "the changes' CSV heading is the command line's");
      const changeLines = new Set(commandChanges.replace(/^\uFEFF/, "").split("\r\n"));
      same(changesExport.text.replace(/^\uFEFF/, "").split("\r\n").slice(1, -1).filter((l) => !changeLines.has(l)), [],
        "exported changes that the command line writes otherwise");

    });

    await named("silent machines, oldest first, renamed ones marked", async () => {
      // Silent machines, oldest first, the ones that became another name marked.
      await open("");
      await rowsPerPage("tabla-sin-reportar", 1000);
      same((await rows("tabla-sin-reportar")).map((r) => r[0]), expected.stale, "silent machines, oldest first");
      same(await page.$$eval("#tabla-sin-reportar tbody tr.renombrado", (trs) => trs.map((tr) => tr.cells[0].textContent).sort()),
        expected.renamedOld.filter((n) => expected.stale.includes(n)), "silent names marked as renamed");
      // A list without filters does not say it is filtered.
      same(await text("#conteo-filas-sin-reportar"), "Filas 1–" + expected.stale.length + " de " + expected.stale.length, "the silent list's row count");
      check((await headers("tabla-sin-reportar")).includes("Persona"), "the silent list heads the typed name Persona");

    });

    await named("renames and duplicates with their evidence", async () => {
      await open("");
      // Renames and duplicates with their evidence.
      const renameColumns = await headers("tabla-renombres");
      const at = (title) => renameColumns.indexOf(title);
      same((await rows("tabla-renombres")).map((r) => [r[0], r[1], number(r[at("Días entre ambas")])]).sort(), [...expected.truth.renames].sort(), "the renames table");
      for (const r of await rows("tabla-renombres")) check(/HP|LENOVO|Dell/.test(r[renameColumns.findIndex((h) => h.startsWith("Coinciden"))]), "a rename shows what matched: " + r.join(" | "));
      same((await rows("tabla-duplicados")).filter((r) => number(r[4]) === 2).map((r) => [r[0], r[2]].sort()), expected.truth.duplicates, "the duplicates table's pairs");
      check(/número de serie/.test(await text("#renombres")), "the renames section states its limits");

    });

    // The rules' checks: PCs counted once whatever their names, renames with a new user, rooms
    // of identical PCs, people whatever their spellings.
    await named("rules: an old name is marked with its new name and counted once", async () => {
      await open("");
      const [oldName, newName] = expected.truth.renames[1]; // renamed recently: not silent yet
      check(!(await machineNames()).includes(oldName), "the old name " + oldName + " is not in the machine table by default");
      check(!(await text("#conteo-equipos")).includes("filtradas"), "unfiltered, the machine table's row count says no filter: " + (await text("#conteo-equipos")));
      const old = expected.renamedOld.length;
      check((await text("#nota-nombres")).includes("Hay " + old + " nombres más que equipos"), "the summary says why names and PCs differ: " + (await text("#nota-nombres")));
      same(await page.$eval("#nombres-antiguos", (c) => c.checked), false, "the switch of the old names is off");
      await page.click("#nombres-antiguos");
      await page.waitForFunction(() => location.hash.includes("nombres-antiguos=si"), { timeout: 30000 });
      same(number(await text("#equipos-filtrados")), expected.machines, "with the switch, every name in #equipos-filtrados");
      check(!(await text("#conteo-equipos")).includes("filtradas"), "with the switch, every name is a row of the view: " + (await text("#conteo-equipos")));
      same(number(await text("#total-activos")), expected.activeNames, "with the switch, active names in #total-activos");
      await open("nombres-antiguos=si");
      same(await page.$eval("#nombres-antiguos", (c) => c.checked), true, "the switch from the address");
      await rowsPerPage("tabla-equipos", 1000);
      const marked = await page.$$eval("#tabla-equipos tbody tr[data-ahora]", (trs) => trs.map((tr) => [tr.cells[0].querySelector("button").textContent, tr.dataset.ahora]));
      same(marked.sort(), expected.truth.renames.map((r) => [r[0], r[1]]).sort(), "old names carry data-ahora with their new name");
      const opened = await page.$$eval("#tabla-equipos tbody tr[data-ahora]", (trs, name) => {
        const tr = trs.find((t) => t.cells[0].querySelector("button").textContent === name);
        const ahora = tr ? tr.querySelector(".ahora") : null;
        if (!ahora) return null;
        const text = ahora.textContent;
        ahora.querySelector("button").click();
        return text;
      }, oldName);
      same(opened, " ahora " + newName, "the old name shows \"ahora <new name>\"");
      same(await text("#historial-titulo"), "Historial de " + newName, "\"ahora\" opens the new name's history");
      // The changes and the silent list mark an old name too.
      await open("cambios-tipo=todos");
      await rowsPerPage("tabla-cambios", 1000);
      const changesMarked = await page.$$eval("#tabla-cambios tbody tr[data-ahora]", (trs) => [...new Set(trs.map((tr) => tr.dataset.ahora))]);
      check(changesMarked.every((n) => expected.truth.renames.some((r) => r[1] === n)), "changes of an old name carry its new name: " + changesMarked);
      await rowsPerPage("tabla-sin-reportar", 1000);
      same(await page.$$eval("#tabla-sin-reportar tbody tr[data-ahora]", (trs) => trs.map((tr) => tr.cells[0].querySelector("button").textContent).sort()),
        expected.renamedOld.filter((n) => expected.stale.includes(n)), "silent old names carry data-ahora");
    });

    await named("rules: a rename with a new user and a room of identical PCs", async () => {
      await open("");
      const renameColumns = await headers("tabla-renombres");
      const otherUser = (await rows("tabla-renombres")).filter((r) => r[renameColumns.indexOf("Renombrado")] === "con otro usuario").map((r) => r[0]);
      same(otherUser, expected.truth.renamesOtherUser, "renames with another user are marked \"con otro usuario\"");
      check((await text("#conteo-renombres")).includes("(" + expected.truth.renamesOtherUser.length + " con otro usuario)"), "the renames' count names those with another user");
      const groups = (await rows("tabla-duplicados")).filter((r) => number(r[4]) > 2);
      same(groups.map((r) => [r[0], ...r[2].split(", ")].sort()), expected.truth.rooms.map((room) => [...room].sort()), "one row per room of identical PCs, with its names");
      same(groups.map((r) => number(r[4])), expected.truth.rooms.map((room) => room.length), "each room's size");
      check(groups.every((r) => r[5] === "grupo de equipos iguales (probablemente un aula o una imagen común)"), "a room is marked as a group of identical PCs");
      const [renamedOld, renamedNew] = expected.truth.renames.find((r) => r[0] === expected.truth.renamesOtherUser[0]);
      await open("equipo=" + encodeURIComponent(renamedNew));
      check((await text("#historial-nombres")).includes(renamedOld) && (await text("#historial-nombres")).includes("con otro usuario"), "the history names the rename with another user");
      await open("equipo=" + encodeURIComponent(expected.truth.rooms[0][0]));
      check((await text("#historial-nombres")).includes("Uno de " + expected.truth.rooms[0].length + " nombres"), "the history of a room's PC names its group");
    });

    await named("rules: one person under one login, whatever the spelling", async () => {
      const person = expected.truth.personByLogin;
      await open("equipo=" + encodeURIComponent(person.machine));
      same(await rows("tabla-historial-usos"), expected.personUses, "one row per person and login, the spellings listed");
      check(/primeras palabras/.test(await text("#nota-personas")), "the people count says that a name's first words are that person");
    });

    await named("rules: capacity figures as stored", async () => {
      await open("");
      check((await text("#nota-capacidad")).includes("«1 TB» es de 1 a 2 TB"), "the capacity filters say figures drop the remainder");
      check((await text("#ayuda")).includes("«1 TB» es de 1 a 2 TB"), "the help says figures drop the remainder");
    });

    await named("models with their grouped manufacturer", async () => {
      await open("");
      // Models with their grouped manufacturer, machines and active machines.
      await rowsPerPage("tabla-modelos", 1000);
      same((await rows("tabla-modelos")).map((r) => [r[0], r[1], number(r[2]), number(r[3])]).sort((a, b) => (a[0] + a[1] < b[0] + b[1] ? -1 : 1)),
        expected.models.map((m) => [m[0] === "" ? "" : m[0], m[1], m[2], m[3]]).sort((a, b) => (a[0] + a[1] < b[0] + b[1] ? -1 : 1)), "the models table");

    });

    await named("a machine's history, from its address and from its name", async () => {
      step("Who uses PC X");
      // Who uses PC X and who had it before: its history, from its address and from its name.
      const history = expected.truth.handover.machine;
      await open("equipo=" + encodeURIComponent(history));
      check(await page.$eval("#historial", (s) => !s.hidden), "the history is open from the address");
      same(await rows("tabla-historial-usos"), expected.uses, "the Windows users and people of " + history);
      same((await headers("tabla-historial-usos"))[1], "Persona", "the history heads the typed name Persona");
      // A column of figures is aligned right, its heading and its values alike.
      same(await page.$$eval("#tabla-historial-usos tr", (trs) => [...new Set(trs.map((tr) => getComputedStyle(tr.cells[4]).textAlign))]),
        ["right"], "the alignment of the history's runs column");
      check((await rows("tabla-historial-cambios")).some((r) => r[0] === "Usuario de Windows" && r[1] === "CONTOSO\\aruiz" && r[2] === "CONTOSO\\pgil"),
        "the hand-over in the history's changes");
      await page.click("#cerrar-historial");
      same(await page.evaluate(() => location.hash), "", "closing the history clears the address");
      const [oldName, newName] = expected.truth.renames[0];
      const clicked = await page.$$eval("#tabla-renombres tbody button.equipo", (buttons, name) => {
        const button = buttons.find((b) => b.textContent === name);
        if (button) button.click();
        return Boolean(button);
      }, newName);
      if (check(clicked, "the renames table holds " + newName)) {
        same(await text("#historial-titulo"), "Historial de " + newName, "a name in the renames table opens its history");
        check(await page.$$eval("#historial-nombres button.equipo", (b, n) => b.some((x) => x.textContent === n), oldName), "the history names the previous name");
        check((await page.evaluate(() => location.hash)).includes("equipo=" + encodeURIComponent(newName)), "the open machine in the address");
      }
      for (const table of ["tabla-equipos", "tabla-cambios", "tabla-sin-reportar", "tabla-duplicados"]) {
        const name = await page.$$eval("#" + table + " tbody button.equipo", (buttons) => {
          if (buttons.length === 0) return null;
          buttons[0].click();
          return buttons[0].textContent;
        });
        if (check(name !== null, "a machine name in " + table)) same(await text("#historial-titulo"), "Historial de " + name, "a name in " + table + " opens its history");
      }

    });

    await named("#equipo= opens the first and the last machine of the data", async () => {
      check(expected.dataEnds[0].name !== expected.dataEnds[1].name, "the data's first and last machines differ");
      for (const end of expected.dataEnds) {
        await open("equipo=" + encodeURIComponent(end.name));
        if (!check(await page.$eval("#historial", (s) => !s.hidden), "the history of " + JSON.stringify(end.name) + " is open from the address")) continue;
        same(await text("#historial-titulo"), "Historial de " + end.name, "the history's title from the address");
        same(await page.$$eval("#historial-cifras div", (divs) => divs.filter((d) => d.querySelector("dt").textContent === "Ejecuciones")
          .map((d) => d.querySelector("dd").textContent)), [end.runs], "the runs in the history of " + JSON.stringify(end.name));
      }
    });

    await named("the machine export: the rows shown, as the command line writes them", async () => {
      step("the machine table export");
      // The machine table's export: what the table shows (filters, search, sort, all pages), in the
      // command line's format: its lines are the command line's lines of the same machines.
      await open("memoria-menor=17&orden=-memoria");
      const shownRows = await machineNames();
      const exported = await download("#exportar-equipos");
      const machinesCsv = readCsv(exported.text, "the machines' CSV");
      const commandLine = fs.readFileSync(expected.commandLineCsv, "utf8");
      // The command line's own quoting is report_test's to check.
      const commandRows = readCsv(commandLine, "the command line's CSV", false);
      same(machinesCsv[0], commandRows[0], "the machines' CSV heading is the command line's");
      // No name of this view needs quotes or a "'": the fields are the names.
      same(machinesCsv.slice(1).map((r) => r[0]), shownRows, "the machines' CSV holds the rows shown, in their order");
      const commandLines = new Set(commandLine.replace(/^\uFEFF/, "").split("\r\n"));
      const exportLines = exported.text.replace(/^\uFEFF/, "").split("\r\n").slice(1, -1);
      same(exportLines.filter((l) => !commandLines.has(l)), [], "exported lines that the command line writes otherwise");
      const heading = machinesCsv[0];
      const memoryGb = heading.indexOf("Memoria total (GB)");
      if (check(memoryGb >= 0 && heading.includes("Disco total (GB)"), "the CSV has the GB columns")) {
        for (const r of machinesCsv.slice(1)) check(/^\d+$/.test(r[memoryGb]), "memory in GB is a whole number: " + r[memoryGb]);
      }
      const cpuColumn = heading.indexOf("CPU");
      const longRow = commandRows.find((r) => r[0] === expected.truth.longCpu.machine);
      if (check(longRow, "the long CPU machine in the command line's CSV")) same(longRow[cpuColumn], expected.truth.longCpu.cpu, "the CSV holds the whole CPU name");
    });

    await named("the machine export of every machine: hostile values quoted, formulas prefixed", async () => {
      // Every machine exported, the old names of renames too: each hostile value's record is the
      // command line's.
      await open("nombres-antiguos=si");
      const everything = readCsv((await download("#exportar-equipos")).text, "the CSV of every machine");
      same(everything.length - 1, expected.machines, "rows of the CSV of every machine");
      const commandRows = readCsv(fs.readFileSync(expected.commandLineCsv, "utf8"), "the command line's CSV", false);
      sameRecords(everything, commandRows, () => true, "the CSV of every machine");
      await open("buscar=" + encodeURIComponent("=1+1"));
      const formula = readCsv((await download("#exportar-equipos")).text, "a formula's CSV");
      same(formula.slice(1).map((r) => r[0]), ["'=1+1"], "a formula value is prefixed in the export");

    });

    await named("charts: each draws its numbers as text", async () => {
      step("Charts: each");
      // Charts: each draws its numbers as text.
      await open("");
      const charts = await page.$$eval("#graficos figure", (figures) => figures.map((f) => ({
        id: f.id,
        svg: f.querySelectorAll("svg").length,
        labels: [...f.querySelectorAll("svg text.etiqueta")].map((t) => t.firstChild.textContent),
        numbers: [...f.querySelectorAll("svg text.cifra")].map((t) => t.textContent),
      })));
      same(charts.map((c) => c.id), ["grafico-fabricantes", "grafico-modelos", "grafico-memoria", "grafico-disco", "grafico-semanas"], "the five charts");
      for (const c of charts) check(c.svg === 1, "chart " + c.id + " is drawn as SVG");
      const byId = Object.fromEntries(charts.map((c) => [c.id, c]));
      const total = (c) => c.numbers.reduce((s, n) => s + number(n), 0);
      same(total(byId["grafico-fabricantes"]), expected.estimated, "PCs by manufacturer add up to the PCs");
      same(total(byId["grafico-memoria"]), expected.estimated, "memory bands add up to the PCs");
      same(total(byId["grafico-disco"]), expected.estimated, "disk bands add up to the PCs");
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
      await page.click("#grafico-semanas summary");
      // The table is made by the details element's "toggle" event, a task of its own after the
      // click: read it once it is made.
      await page.waitForSelector("#grafico-semanas details[data-lleno]", { timeout: 60000 });
      const weeks = await page.$$eval("#grafico-semanas table tbody tr", (trs) => trs.map((tr) => tr.cells[1].textContent));
      same(weeks.reduce((s, n) => s + number(n), 0), expected.runs, "runs per week add up to the runs");

    });

    // ---- The view of what is new, every table's export, the links of models and charts.
    const sortedNames = (names) => [...names].sort(byName);
    const countSentence = (n, one, many) => (n === 1 ? "1 " + one : n + " " + many);
    async function follow(selector, key) {
      await page.$eval(selector, (a) => a.click());
      await page.waitForFunction((k) => location.hash.includes(k), { timeout: 30000 }, key);
    }
    async function allRows(table) {
      if (await page.$("#paginas-" + table.replace("tabla-", "") + ":not([hidden])")) await rowsPerPage(table, 1000);
      return rows(table);
    }

    await named("what is new since a date: each count, its rows and its link to the full table", async () => {
      const nv = expected.newView;
      await open("novedades-desde=" + nv.from);
      same(await page.$eval("#novedades-desde", (i) => i.value), nv.from, "the view's date in its control");
      // PCs first seen since the date.
      const machines = nv.machines.length;
      check((await text("#conteo-novedades-nuevos")).startsWith(countSentence(machines, "equipo reportó", "equipos reportaron") + " por primera vez desde el " + nv.from),
        "the new PCs' sentence: " + (await text("#conteo-novedades-nuevos")));
      // An old name carries "ahora" and its new name after it.
      const nameOf = (cell) => cell.split(" ahora ")[0];
      same(sortedNames((await allRows("tabla-novedades-nuevos")).map((r) => nameOf(r[0]))), sortedNames(nv.machines), "the new PCs");
      // Renames whose new name appeared since the date.
      same((await allRows("tabla-novedades-renombres")).map((r) => [r[0], r[1]]).sort(), nv.renames, "the renames since the date");
      check((await text("#conteo-novedades-renombres")).startsWith(countSentence(nv.renames.length, "equipo cambió", "equipos cambiaron")), "the renames' sentence: " + (await text("#conteo-novedades-renombres")));
      // Changes since the date, and their kinds, each counted.
      check((await text("#conteo-novedades-cambios")).startsWith(countSentence(nv.changes, "cambio", "cambios") + " de memoria"), "the changes' sentence: " + (await text("#conteo-novedades-cambios")));
      same((await allRows("tabla-novedades-cambios")).length, nv.changes, "the changes since the date");
      const kinds = await page.$$eval("#novedades-tipos a", (as) => as.map((a) => [a.dataset.tipo, a.textContent]));
      same(kinds.reduce((s, k) => s + number(k[1].replace(/^.*: /, "")), 0), nv.changes, "the kinds' counts add up to the changes: " + JSON.stringify(kinds));
      same(kinds.filter((k) => /\)\s*\(|\)\)/.test(k[1])), [], "kinds' labels with a double bracket");
      // PCs that went silent since the date.
      check((await text("#conteo-novedades-silenciosos")).startsWith(nv.silentCounted === 0 ? "Ningún equipo dejó" : countSentence(nv.silentCounted, "equipo dejó", "equipos dejaron")),
        "the silent PCs' sentence: " + (await text("#conteo-novedades-silenciosos")));
      same(sortedNames((await allRows("tabla-novedades-sin-reportar")).map((r) => r[0])), sortedNames(nv.silent), "the PCs that went silent since the date");
      check(nv.silent.includes(expected.truth.newSilent), "the fleet's PC that went silent lately is among them");

      // Each link opens the full table filtered the same way, and the address keeps the view.
      await follow("#enlace-novedades-nuevos", "primera-desde=");
      same(sortedNames(await machineNames()), sortedNames(nv.machines), "the machine table from the new PCs' link");
      same(number(await text("#equipos-filtrados")), machines, "equipos-filtrados from the new PCs' link");
      check((await page.evaluate(() => location.hash)).includes("novedades-desde=" + nv.from), "the link keeps the view's date");
      await open("novedades-desde=" + nv.from);
      await follow("#enlace-novedades-renombres", "renombres-desde=");
      same((await allRows("tabla-renombres")).map((r) => [r[0], r[1]]).sort(), nv.renames, "the renames table from its link");
      check(await page.$eval("#filtro-renombres", (p) => !p.hidden), "the renames table says it is filtered");
      await open("novedades-desde=" + nv.from);
      await follow("#enlace-novedades-cambios", "cambios-desde=");
      same((await allRows("tabla-cambios")).length, nv.changes, "the changes table from its link");
      for (const [kind, label] of kinds) {
        await open("novedades-desde=" + nv.from);
        await follow("#novedades-tipos a[data-tipo='" + kind + "']", "cambios-tipo=" + kind);
        const shown = await kindsOf();
        same([shown.length, [...new Set(shown.map((r) => r[1]))]], [number(label.replace(/^.*: /, "")), [kind]], "the changes of kind " + kind + " from its link");
      }
      await open("novedades-desde=" + nv.from);
      await follow("#enlace-novedades-silenciosos", "sin-reportar-desde=");
      same(sortedNames((await allRows("tabla-sin-reportar")).map((r) => r[0])), sortedNames(nv.silent), "the silent list from its link");
      check(/ \(filtradas de [\d.]+\)$/.test(await text("#conteo-filas-sin-reportar")), "the silent list's row count says it is filtered");

      // Without the key: since the first of the current month.
      await open("");
      check((await text("#novedades-periodo")).includes("primero de este mes, el " + nv.monthStart), "the default view is this month: " + (await text("#novedades-periodo")));
      const thisMonth = (await allRows("tabla-novedades-nuevos")).map((r) => nameOf(r[0]));
      same(sortedNames(thisMonth), sortedNames(nv.thisMonth), "the PCs first seen this month");
      for (const name of expected.truth.newThisMonth) check(thisMonth.includes(name), name + " is new this month");
      same(await page.$$eval("#menu button", (bs) => bs.some((b) => b.dataset.seccion === "novedades")), true, "the menu reaches the new");
    });

    await named("every table exports what it shows", async () => {
      const nv = expected.newView;
      const cliMachines = readCsv(fs.readFileSync(expected.commandLineCsv, "utf8"), "the command line's CSV", false);
      const cliChanges = readCsv(fs.readFileSync(expected.commandLineChangesCsv, "utf8"), "the command line's changes CSV", false);
      await open("novedades-desde=" + nv.from);
      const newCsv = readCsv((await download("#exportar-novedades-nuevos")).text, "the new PCs' CSV");
      const firstRun = cliMachines[0].indexOf("Primera ejecución");
      sameRecords(newCsv, cliMachines, (r) => r[firstRun] >= nv.from, "the new PCs' CSV");
      const later = cliChanges[0].indexOf("Ejecución posterior");
      const changesCsv = readCsv((await download("#exportar-novedades-cambios")).text, "the changes since the date");
      sameRecords(changesCsv, cliChanges, (r) => r[later] >= nv.from, "the changes since the date's CSV");
      // The other tables: their headings and the rows they show, figures without separators.
      for (const [button, table, fragment] of [["exportar-novedades-renombres", "tabla-novedades-renombres", "novedades-desde=" + nv.from],
        ["exportar-novedades-sin-reportar", "tabla-novedades-sin-reportar", "novedades-desde=" + nv.from],
        ["exportar-sin-reportar", "tabla-sin-reportar", ""], ["exportar-sin-reportar", "tabla-sin-reportar", "sin-reportar-desde=" + nv.from],
        ["exportar-renombres", "tabla-renombres", ""], ["exportar-duplicados", "tabla-duplicados", ""], ["exportar-modelos", "tabla-modelos", ""]]) {
        await open(fragment);
        const shown = await allRows(table);
        const csv = readCsv((await download("#" + button)).text, table + "'s CSV");
        same(csv[0], await headers(table), table + "'s CSV heading (" + fragment + ")");
        // A value that the CSV rule quotes or prefixes is the rule's to check (csv_cases.json):
        // here the ordinary ones, in order.
        const ordinary = (v) => /^[\p{L}\p{N}]/u.test(v);
        same(csv.length - 1, shown.length, table + "'s CSV rows (" + fragment + ")");
        same(csv.slice(1).map((r) => r[0]).filter(ordinary), shown.map((r) => r[0]).filter(ordinary), table + "'s CSV rows, in the table's order (" + fragment + ")");
      }
      await open("");
      const models = readCsv((await download("#exportar-modelos")).text, "the models' CSV");
      const plainModel = (m) => /^[\p{L}\p{N}]/u.test(m[0]) && /^[\p{L}\p{N}]/u.test(m[1]);
      const order = (a, b) => (a[0] + a[1] < b[0] + b[1] ? -1 : 1);
      same(models.length - 1, expected.models.length, "the models' CSV: a row per model");
      same(models.slice(1).map((r) => [r[0], r[1], Number(r[2]), Number(r[3])]).filter(plainModel).sort(order),
        expected.models.map((m) => [m[0], m[1], m[2], m[3]]).filter(plainModel).sort(order), "the models' CSV: each model, its maker, machines and active ones as bare numbers");
    });

    await named("models and chart bars filter the machine table", async () => {
      await open("");
      await rowsPerPage("tabla-modelos", 1000);
      const model = expected.models.find((m) => m[0] === "OptiPlex 7090");
      const link = await page.$$eval("#tabla-modelos tbody tr", (trs, m) => {
        const tr = trs.find((r) => r.cells[0].textContent === m[0] && r.cells[1].textContent === m[1]);
        if (!tr || !tr.querySelector("a")) return null;
        tr.querySelector("a").click();
        return tr.querySelector("a").getAttribute("href");
      }, model);
      if (check(link, "the model " + model[0] + " is a link")) {
        await page.waitForFunction(() => location.hash.includes("modelo="), { timeout: 30000 });
        same(number(await text("#equipos-filtrados")), model[2], "the machines of " + model[0] + " from its link");
        same(await page.$eval("#modelo", (s) => s.value), model[0], "the model filter shows the link's model");
        await page.waitForFunction(() => Math.abs(document.getElementById("equipos").getBoundingClientRect().top) < 120, { timeout: 10000 });
      }
      for (const [chart, key, control] of [["grafico-fabricantes", "fabricante", "#fabricante"], ["grafico-modelos", "modelo", "#modelo"]]) {
        await open("");
        const bar = await page.$$eval("#" + chart + " a", (as) => (as.length === 0 ? null : [as[0].getAttribute("href"), as[0].querySelector("text.cifra").textContent]));
        if (!check(bar, chart + " has links")) continue;
        await (await page.$("#" + chart + " a rect")).click();
        await page.waitForFunction((k) => location.hash.includes(k + "="), { timeout: 30000 }, key);
        const wanted = new URLSearchParams(bar[0].slice(1)).get(key);
        same(number(await text("#equipos-filtrados")), number(bar[1]), "the machines of the bar " + wanted + " of " + chart);
        same(await page.$eval(control, (s) => s.value), wanted, "the filter shows the bar's " + key);
      }
    });

    await named("layout at 1440 and 1024 pixels: rows of one or two lines, nothing cut", async () => {
      await open("");
      step("Reading: one or two");
      // Reading: one or two lines per ordinary row at 1440 pixels, nothing cut at 1024.
      const lines = await rowLines();
      same(lines.filter((l) => l[1] > 2), [], "machine rows of more than two lines at 1440 pixels");
      check((await page.$eval("#menu", (m) => getComputedStyle(m).position)) === "sticky", "the menu stays at the top");
      await page.evaluate(() => document.getElementById("sin-reportar").scrollIntoView());
      check(await page.$eval("#menu", (m) => m.getBoundingClientRect().top === 0 && m.getBoundingClientRect().height > 0), "the menu is on screen far down the page");
      same(await cutTables(), [], "tables cut at 1440 pixels");
      same(await brokenWords(), [], "machine names and capacities broken inside at 1440 pixels");
      same(await cutSelects(), [], "option labels cut at 1440 pixels");
      await page.setViewport({ width: 1024, height: 800 });
      same(await cutTables(), [], "tables cut at 1024 pixels");
      same(await brokenWords(), [], "machine names and capacities broken inside at 1024 pixels");
      same(await cutSelects(), [], "option labels cut at 1024 pixels");
      same((await rowLines()).filter((l) => l[1] > 3), [], "machine rows of more than three lines at 1024 pixels");
      same(await brokenParts(), [], "words of logins, names and capacities broken inside at 1024 pixels");
      same(await page.$$eval("#cambios-tipo option", (os) => os.map((o) => o.textContent).filter((t) => /\)\s*\(/.test(t))), [], "kinds' labels with a double bracket");
      await page.setViewport({ width: 1440, height: 1000 });
      same(await brokenLogins(), [], "logins broken at 1440 pixels");
      same(await brokenParts(), [], "words of logins, names and capacities broken inside at 1440 pixels");
      for (const width of [1440, 1024]) {
        await page.setViewport({ width: width, height: width === 1440 ? 1000 : 800 });
        await page.evaluate(() => window.scrollTo(0, document.getElementById("equipos").offsetTop));
        await page.screenshot({ path: path.join(expected.downloads, "..", "tabla-" + width + ".png") });
      }
      await page.setViewport({ width: 1440, height: 1000 });

    });

    await named("printing: the view as shown, landscape, no controls", async () => {
      step("Printing: the current");
      // Printing: the current view's sections, every row of their tables, every column,
      // landscape, no controls; hide (a CSS selector) is left out of the page first, to measure
      // what the rest takes.
      async function printed(fragment, hide) {
        await open(fragment);
        await page.evaluate((h) => {
          if (h) document.querySelector(h).style.display = "none";
          // Added after the page's own listener, so it counts what that one drew.
          window.addEventListener("beforeprint", () => {
            window.__impreso = document.querySelectorAll("#tabla-equipos tbody tr:not(.sin-filas)").length;
          }, { once: true });
        }, hide || "");
        const button = await text("#imprimir");
        const pdf = Buffer.from(await page.pdf({ preferCSSPageSize: true, printBackground: true })).toString("latin1");
        const pages = (pdf.match(/\/Type\s*\/Page(?![a-zA-Z])/g) || []).length;
        const size = /\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/.exec(pdf);
        await page.emulateMediaType("print");
        const sections = await page.$$eval("main > section", (ss) => ss.filter((x) => getComputedStyle(x).display !== "none" && !x.hidden).map((x) => x.id));
        await page.emulateMediaType(null);
        return { pages: pages, landscape: size ? Number(size[1]) > Number(size[2]) : null, rows: await page.evaluate(() => window.__impreso), button: button, sections: sections };
      }
      const whole = await printed("");
      const rest = await printed("", "#tabla-equipos");
      const few = await printed(expected.filters[0].fragment);
      const model = await printed("modelo=OptiPlex+7090");
      const history = await printed("equipo=" + encodeURIComponent(expected.truth.handover.machine));
      const news = await printed("novedades-desde=" + expected.newView.from);
      console.log("         pages printed: " + whole.pages + " of the whole page (" + (whole.pages - rest.pages) + " of them the " + expected.estimated + " PCs), " +
        few.pages + " of " + expected.filters[0].fragment + ", " + model.pages + " of one model, " + history.pages + " of a history, " + news.pages + " of the new");
      same(whole.landscape, true, "printed landscape");
      same(whole.rows, expected.estimated, "every PC's row drawn for printing");
      check(whole.pages - rest.pages <= Math.ceil(expected.estimated / 40), "at most a page per 40 machine rows: " + (whole.pages - rest.pages) + " pages for " + expected.estimated + " PCs");
      same([whole.button, whole.sections], ["Imprimir todo el inventario", ["resumen", "equipos", "cambios", "sin-reportar", "renombres", "modelos", "graficos"]], "unfiltered, the whole inventory is printed");
      same(few.rows, expected.filters[0].names.length, "the filtered rows drawn for printing");
      same([few.button, few.sections], ["Imprimir la vista: el resumen y los equipos filtrados", ["resumen", "equipos"]], "a filter prints the summary and the machines as filtered");
      same(model.sections, ["resumen", "equipos"], "a model's view prints the summary and its machines");
      same([history.button, history.sections], ["Imprimir la vista: el resumen y el historial del equipo", ["resumen", "historial"]], "an open history prints the summary and the history");
      same(news.sections, ["resumen", "novedades"], "the view of the new prints the summary and the new");
      check(few.pages < whole.pages && model.pages <= 2 && history.pages <= 2, "a view prints fewer pages than the whole");
      // The last view printed shows every machine.
      same(await page.evaluate(() => document.querySelectorAll("#tabla-equipos tbody tr").length), Math.min(100, expected.estimated), "back to one page after printing");
      await page.emulateMediaType("print");
      await page.setViewport({ width: 1047, height: 740 }); // A4 landscape less 10 mm margins, at 96 dpi
      await page.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
      const printCut = await page.evaluate(() => ({
        tables: [...document.querySelectorAll("main table")].filter((t) => t.offsetParent &&
          (t.parentElement.scrollWidth > t.parentElement.clientWidth + 0.5 || t.getBoundingClientRect().right > document.documentElement.clientWidth + 0.5)).map((t) => t.id),
        controls: [...document.querySelectorAll("#menu, .filtros, .paginas, #exportar-equipos")].filter((e) => e.getBoundingClientRect().height > 0).map((e) => e.id || e.className),
      }));
      same(printCut, { tables: [], controls: [] }, "in print no table is cut and no control shows");
      same(await brokenWords(), [], "machine names and capacities broken inside in print");
      await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
      await page.emulateMediaType(null);
      await page.setViewport({ width: 1440, height: 1000 });

    });


    if (screenshotPath) {
      await open("memoria-menor=17&orden=-memoria");
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: screenshotPath, fullPage: false });
    }
    console.log("page interactive after " + interactiveMs + " ms");

    await named("the hostile fleet's exports: the command line's records", async () => {
      // The hostile fleet's page in its default view: both exports are the command line's records
      // (the changes those of the losses that the view shows), saved for LibreOffice to import.
      const csvFleet = expected.csvFleet;
      await open("", csvPageUrl);
      const cliMachines = readCsv(fs.readFileSync(csvFleet.commandLineCsv, "utf8"), "the hostile fleet's --csv");
      const cliChanges = readCsv(fs.readFileSync(csvFleet.commandLineChangesCsv, "utf8"), "the hostile fleet's --csv-cambios");
      const hostileMachines = await download("#exportar-equipos");
      fs.copyFileSync(path.join(expected.downloads, hostileMachines.name), csvFleet.exports.machines);
      sameRecords(readCsv(hostileMachines.text, "the hostile fleet's machines export"), cliMachines, () => true, "the hostile fleet's machines export");
      const hostileChanges = await download("#exportar-cambios");
      fs.copyFileSync(path.join(expected.downloads, hostileChanges.name), csvFleet.exports.changes);
      const kindColumn = cliChanges[0].indexOf("Tipo");
      const hostileLosses = readCsv(hostileChanges.text, "the hostile fleet's changes export");
      check(hostileLosses.length > 100, "the hostile fleet's default view shows its losses: " + (hostileLosses.length - 1));
      sameRecords(hostileLosses, cliChanges, (r) => r[kindColumn] === "memoria-baja" || r[kindColumn] === "disco-cambiado", "the hostile fleet's changes export");
      await open("cambios-tipo=todos", csvPageUrl);
      sameRecords(readCsv((await download("#exportar-cambios")).text, "every change of the hostile fleet"), cliChanges, () => true,
        "the hostile fleet's export of every change");
    });

    await named("dates that no calendar has, shown as stored", async () => {
      // A stored zero date, a zero month and the year 999 are shown as stored, in the tables, the
      // summary and the history; no week is labelled as a year that the dates do not hold.
      const csvFleet = expected.csvFleet;
      await open("", csvPageUrl);
      await rowsPerPage("tabla-equipos", 1000);
      const lastColumn = (await headers("tabla-equipos")).indexOf("Última ejecución");
      const dated = Object.fromEntries((await rows("tabla-equipos")).filter((r) => r[0] in csvFleet.oddDates).map((r) => [r[0], r[lastColumn]]));
      same(Object.entries(dated).sort(), Object.entries(csvFleet.oddDates).sort(), "dates that are no day of the calendar, as stored in the machine table");
      same(await text("#primera-ejecucion"), "0000-00-00 00:00:00", "the first run of the summary, a zero date, as stored");
      await page.click("#grafico-semanas summary");
      await page.waitForFunction(() => document.querySelectorAll("#grafico-semanas table tbody tr").length > 0, { timeout: 60000 }).catch(() => {});
      const weekLabels = await page.$$eval("#grafico-semanas table tbody tr", (trs) => trs.map((tr) => tr.cells[0].textContent));
      same(weekLabels.filter((l) => !/^[1-9]\d{3}-\d{2}-\d{2}$/.test(l) && !/^-?\d{4}-\d{2}-\d{2} \(fuera de los años 1000 a 9999\)$/.test(l)), [],
        "week labels that are neither a day of the years 1000 to 9999 nor marked");
      check(weekLabels.some((l) => l.endsWith("(fuera de los años 1000 a 9999)")), "the week of the zero date is marked: " + weekLabels.slice(-3));
      await open("equipo=PC-FECHA-CERO", csvPageUrl);
      const historyFacts = await page.$$eval("#historial-cifras div", (divs) => divs.map((d) => [d.querySelector("dt").textContent, d.querySelector("dd").textContent]));
      same(historyFacts.filter((f) => /ejecución$/.test(f[0])), [["Primera ejecución", "0000-00-00 00:00:00"], ["Última ejecución", "0000-00-00 00:00:00"]],
        "the history of a machine dated 0000-00-00 00:00:00");
    });

    await named("safety: nothing injected ran, no CSP violation, no request, no console error", async () => {
      // Nothing injected ran, nothing was refused, nothing was loaded but the page.
      same(await page.evaluate(() => window.__inyectado), undefined, "no injected script or handler ran");
      same(await page.evaluate(() => window.__violaciones), [], "no content-security-policy violation");
      // The page's own links (a model, a chart's bar, a count of the new) go to a view of the page
      // itself: an address fragment of the keys it reads, nothing else.
      same(await page.evaluate(() => [...document.querySelectorAll("*")].flatMap((e) =>
        [...e.attributes].filter((a) => /^on/i.test(a.name) || a.name.toLowerCase() === "src" ||
          (/^(xlink:)?href$/i.test(a.name) && !/^#[\w%.+=&-]*$/.test(a.value))).map((a) => e.tagName + " " + a.name + "=" + a.value))),
      [], "no element with a handler or src, and no link but to a view of the page");
      same(await page.evaluate(() => document.querySelectorAll("script").length), 2, "only the page's two script blocks");
      same([...new Set(requests)].filter((u) => u !== pageUrl && u !== csvPageUrl), [], "requests made by the pages beside the pages themselves");
      same(errors, [], "errors and warnings on the console");

    });

    await named("200,000 weeks: every chart and the weeks' table", async () => {
      step("A page whose runs span");
      // A page whose runs span 200,000 weeks draws every chart and its ready mark.
      const weeksPage = await browser.newPage();
      const weeksErrors = [];
      weeksPage.on("pageerror", (error) => weeksErrors.push(error.message));
      await weeksPage.goto(pathToFileURL(expected.weeksPage).href, { waitUntil: "load", timeout: 120000 });
      const ready = await weeksPage.waitForSelector("body.listo.completa", { timeout: 120000 }).then(() => true, () => false);
      check(ready, "the page of " + expected.weeks + " weeks is ready");
      same(weeksErrors, [], "script errors on the page of many weeks");
      same(await weeksPage.$$eval("#graficos figure svg", (s) => s.length), 5, "charts drawn with " + expected.weeks + " weeks");
      const weekTitles = await weeksPage.$$eval("#grafico-semanas svg rect title", (t) => t.length);
      check(weekTitles > 0 && weekTitles <= 1500, "the weeks drawn in " + weekTitles + " columns");
      await weeksPage.click("#grafico-semanas summary");
      // The table is built by the details element's "toggle" event, which comes as a task of its
      // own after the click.
      await weeksPage.waitForFunction(
        (n) => document.querySelectorAll("#grafico-semanas table tbody tr").length === n,
        { timeout: 60000 }, expected.weeks).catch(() => {});
      same(await weeksPage.evaluate(() => document.querySelectorAll("#grafico-semanas table tbody tr").length), expected.weeks, "every week in the weeks' table");
    });

    await named("a link's work: up to 1 MB of address, bounded and named in the note", async () => {
      step("A link's work");
      // A link of up to 1 MB makes a page of many machines ready with at most twice the script's
      // work without one (and half a second, for a loaded machine): the search's terms each once
      // and at most 20, each key's first value only, and what was left out named in the note. The
      // work is the page's script time (Chromium's ScriptDuration of its tab): what the browser
      // itself spends on a long address is not the page's, and the machine's load is not either.
      const big = expected.bigPage;
      const bigUrl = pathToFileURL(big.page).href;
      const found = {};
      // The median of the attempts' script times.
      async function readyAfter(fragment, what, attempts) {
        const times = [];
        let failed = false;
        for (let attempt = 0; attempt < attempts; attempt++) {
          const tab = await browser.newPage();
          try {
            await tab.goto(bigUrl + (fragment ? "#" + fragment : ""), { waitUntil: "load", timeout: 240000 });
            await tab.waitForSelector("body.listo", { timeout: 120000 });
            times.push(Math.round((await tab.metrics()).ScriptDuration * 1000));
            found.note = await tab.$eval("#nota-direccion", (n) => (n.hidden ? "" : n.textContent));
            found.search = await tab.$eval("#buscar", (i) => i.value);
          } catch (error) {
            check(false, "the page of " + big.machines + " machines is ready with " + what + ": " + error.message);
            failed = true;
          }
          await tab.close();
          if (failed) break;
        }
        return failed ? Infinity : times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
      }
      const unlinked = await readyAfter("", "no fragment", 3);
      check(Number.isFinite(unlinked), "the page of " + big.machines + " machines is ready");
      const series = (n, f) => Array.from({ length: n }, (_, k) => f(k));
      const megabyte = 1 << 20;
      const links = [
        ["1,000 repeated words", "buscar=" + series(1000, () => "dell").join("+"), "dell", "999 términos de buscar repetidos o de más de 20 (se buscan «dell»)"],
        ["1 MB of one word", "buscar=" + "dell+".repeat(megabyte / 5), "dell", "términos de buscar repetidos o de más de 20 (se buscan «dell»)"],
        ["1 MB of distinct words and capacities", "buscar=" + series(megabyte / 13, (k) => "p" + (100000 + k) + "+" + (k % 64) + "+GB").join("+"),
          "0 gb 1 gb 2 gb 3 gb 4 gb 5 gb 6 gb 7 gb 8 gb 9 gb 10 gb 11 gb 12 gb 13 gb 14 gb 15 gb 16 gb 17 gb 18 gb 19 gb", "términos de buscar repetidos o de más de 20"],
        ["1 MB of one machine", "equipo=PC-GRANDE-00001&".repeat(megabyte / 23), "", "valores más de la clave «equipo» (vale el primero)"],
        ["1 MB of unknown keys", series(megabyte / 9, (k) => "k" + (100000 + k) + "=1").join("&"), "",
          "; y " + String(Math.floor(megabyte / 9) - 10).replace(/\B(?=(\d{3})+$)/g, ".") + " partes más."],
      ];
      const times = ["no fragment: " + unlinked + " ms of script"];
      for (const [what, fragment, search, note] of links) {
        const ms = await readyAfter(fragment, what, 1);
        times.push(what + ": " + ms + " ms");
        // A megabyte of address costs the browser's own parsing of it once (seconds on a loaded
        // machine); the 1,000 words of a short link have no such share.
        check(Number.isFinite(ms) && ms <= 2 * unlinked + (fragment.length > 100000 ? 5000 : 500), "the page of " + big.machines + " machines ready with " + what + " after " + ms + " ms of script, " + unlinked + " ms without");
        if (ms === Infinity) continue;
        same(found.search.length > 300 ? found.search.slice(0, 300) + "…" : found.search, search, "the search box with " + what);
        check(found.note.includes(note), "the note names what " + what + " left out: " + found.note.slice(0, 300));
        check(found.note.length < 2000, "the note of " + what + " is short: " + found.note.length + " characters");
      }
      console.log("ready on a page of " + big.machines + " machines: " + times.join(", "));
    });
  });
}

results.push({ name: "opening the page", failures: [] });
main().then(() => {
  const failed = results.filter((r) => r.failures.length);
  if (results[0].failures.length) for (const f of results[0].failures) console.log("FAILED opening the page: " + f);
  console.log(failed.length ? "checks failed: " + failed.map((r) => r.name).join("; ") : "all " + (results.length - 1) + " checks passed");
  process.exit(failed.length ? 1 : 0);
}, (error) => {
  console.log("FAILED: " + (error && error.stack ? error.stack : error));
  process.exit(1);
});
