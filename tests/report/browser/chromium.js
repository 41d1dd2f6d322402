// Debian's chromium, headless, as this machine allows it: its network is closed, so nothing of
// the browser's own (updates, sync, background requests) may try to reach out, and each start gets
// a fresh profile. The sandbox needs a user namespace that root does not get; only then is it off.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

async function withChromium(use) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "inventario-chromium."));
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--user-data-dir=" + profile,
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: args,
    timeout: 120000,
    protocolTimeout: 300000,
  });
  try {
    return await use(browser);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

module.exports = { withChromium };
