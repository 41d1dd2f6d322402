// The report page in headless chromium: the time from opening the file until the page has drawn
// its first screen and answers (its script marks the body "listo"), then how long sorting the machines
// by memory and a search take on it.
//   node report_timing.js PAGE.html ROUNDS [SCREENSHOT.png]
// Prints one JSON object: {"interactive_ms": [...], "sort_ms": n, "search_ms": n}.
"use strict";

const path = require("path");
const { pathToFileURL } = require("url");
const { withChromium } = require(path.join(__dirname, "..", "tests", "report", "browser", "chromium"));

const [pagePath, rounds, screenshot] = process.argv.slice(2);
const url = pathToFileURL(path.resolve(pagePath)).href;

withChromium(async (browser) => {
  const result = { interactive_ms: [] };
  for (let i = 0; i < Number(rounds); i++) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    const started = Date.now();
    await page.goto(url, { waitUntil: "load", timeout: 300000 });
    await page.waitForSelector("body.listo", { timeout: 300000 });
    result.interactive_ms.push(Date.now() - started);
    if (i === 0) {
      // Measured inside the page, up to the next frame drawn after the change.
      result.sort_ms = Math.round(await page.evaluate(() => new Promise((done) => {
        const header = [...document.querySelectorAll("#tabla-equipos thead th")].find((th) => th.textContent === "Memoria");
        const started = performance.now();
        header.querySelector("button").click();
        requestAnimationFrame(() => setTimeout(() => done(performance.now() - started), 0));
      })));
      // A search from the last key typed to the filtered table (with the pause the page waits
      // for the typing to stop in a big fleet).
      result.search_ms = Math.round(await page.evaluate(() => new Promise((done) => {
        const box = document.getElementById("buscar");
        const count = document.getElementById("conteo-equipos");
        const started = performance.now();
        const observer = new MutationObserver(() => {
          if (count.dataset.busqueda !== "lenovo") return;
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => done(performance.now() - started), 0));
        });
        observer.observe(count, { attributes: true });
        box.value = "lenovo";
        box.dispatchEvent(new Event("input"));
      })));
      result.search_count = await page.$eval("#conteo-equipos", (node) => node.textContent);
      await page.evaluate(() => window.scrollTo(0, 0));
    }
    if (screenshot && i === Number(rounds) - 1) {
      await page.screenshot({ path: screenshot });
    }
    await page.close();
  }
  console.log(JSON.stringify(result));
}).catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exit(1);
});
