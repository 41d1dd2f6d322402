// The report page and its floor page in headless chromium, alternately: the time until each is
// ready (body.listo) as the page's own clock reads it (from the start of navigation) and as seen
// from here, and then on the page the interactions an administrator makes, each from the event to
// the next frame drawn after its result (a typed filter without the page's pause for typing).
//   node page_timing.js PAGE.html FLOOR.html ROUNDS [interactions]
// Prints one JSON object.
"use strict";

const path = require("path");
const { pathToFileURL } = require("url");
const { withChromium } = require(path.join(__dirname, "..", "tests", "report", "browser", "chromium"));

const [pagePath, floorPath, rounds, interactions] = process.argv.slice(2);

// Installed before the page's own script: the moment body gets "listo", by the page's clock.
function watchReady() {
  new MutationObserver(() => {
    if (document.body && document.body.classList.contains("listo") && window.__listo === undefined) window.__listo = performance.now();
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ["class"] });
}

async function open(browser, file) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 1000 });
  await page.evaluateOnNewDocument(watchReady);
  const started = Date.now();
  await page.goto(pathToFileURL(path.resolve(file)).href, { waitUntil: "load", timeout: 300000 });
  await page.waitForSelector("body.listo", { timeout: 300000 });
  const seen = Date.now() - started;
  const inPage = await page.evaluate(() => window.__listo);
  return { page: page, seen: seen, inPage: inPage };
}

// From an action in the page to the frame after the machine count shows its result.
function timed(page, action, pause) {
  return page.evaluate((action, pause) => new Promise((done) => {
    const count = document.getElementById("equipos-filtrados");
    const before = count.textContent;
    let started = 0;
    const observer = new MutationObserver(() => {
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - started - pause), 0));
    });
    observer.observe(count, { childList: true, characterData: true, subtree: true });
    started = performance.now();
    new Function(action)();
    setTimeout(() => {
      if (count.textContent === before) {
        observer.disconnect();
        done(-1);
      }
    }, 60000);
  }), action, pause);
}

withChromium(async (browser) => {
  const result = { ready_ms: [], floor_ms: [], seen_ms: [], floor_seen_ms: [] };
  for (let i = 0; i < Number(rounds); i++) {
    const order = i % 2 === 0 ? [pagePath, floorPath] : [floorPath, pagePath];
    for (const file of order) {
      const { page, seen, inPage } = await open(browser, file);
      if (file === pagePath) {
        result.ready_ms.push(Math.round(inPage));
        result.seen_ms.push(seen);
      } else {
        result.floor_ms.push(Math.round(inPage));
        result.floor_seen_ms.push(seen);
      }
      await page.close();
    }
  }
  if (interactions) {
    const { page } = await open(browser, pagePath);
    const many = await page.evaluate(() => Number(document.getElementById("total-equipos").textContent.replace(/\./g, "")) > 20000);
    const pause = many ? 200 : 0;
    const select = 'const s = document.getElementById("fabricante"); s.value = "HP"; s.dispatchEvent(new Event("change"));';
    const unselect = 'const s = document.getElementById("fabricante"); s.value = ""; s.dispatchEvent(new Event("change"));';
    const type = (id, v) => 'const c = document.getElementById("' + id + '"); c.value = ' + JSON.stringify(v) + '; c.dispatchEvent(new Event("input"));';
    result.select_ms = [];
    result.typed_ms = [];
    result.search_ms = [];
    result.fragment_ms = [];
    for (let k = 0; k < 3; k++) {
      result.select_ms.push(Math.round(await timed(page, select, 0)));
      await timed(page, unselect, 0);
      result.typed_ms.push(Math.round(await timed(page, type("memoria-menor", "8"), pause)));
      await timed(page, type("memoria-menor", ""), pause);
      result.search_ms.push(Math.round(await timed(page, type("buscar", "lenovo 16 GB"), pause)));
      await timed(page, type("buscar", ""), pause);
      result.fragment_ms.push(Math.round(await timed(page, 'location.hash = "#disco-desde=500&orden=-memoria"', 0)));
      await timed(page, 'location.hash = ""', 0);
    }
    await page.close();
  }
  console.log(JSON.stringify(result));
}).catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exit(1);
});
