// What the browser journeys share: the page served the way make serve serves it (with the
// isolation headers, or plainly as a static host would), Debian's Chromium driven by
// playwright-core, and a page that fails its journey on any console error or uncaught exception.
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const pageDir = process.env.KORVEL_WEB_DIR ?? path.join(root, 'build/web');
export const outputDir = process.env.KORVEL_WEB_TEST_DIR ?? path.join(root, 'build/web-test');
mkdirSync(outputDir, { recursive: true });

// One server: tools/serve.py on a free port; resolves to its base URL once it listens.
export async function startServer({ plain = false } = {}) {
  const args = [path.join(root, 'tools/serve.py'), '--dir', pageDir, '--port', '0', '--quiet'];
  if (plain) args.push('--plain');
  const server = spawn('python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
  let text = '';
  for await (const chunk of server.stdout) {
    text += chunk;
    const match = text.match(/http:\/\/[^/\s]+:(\d+)\//);
    if (match) return { url: `http://127.0.0.1:${match[1]}/`, stop: () => server.kill() };
  }
  throw new Error(`the page server did not start: ${text}`);
}

export async function launchBrowser() {
  const args = [];
  // Chromium's sandbox refuses to run as root (CI containers); everyone else keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args });
}

// A fresh context (empty cache: a first visit) and page; problems collects every console error
// and page error, and bytes the bodies of every response the page and its workers received.
// blockThreadedEngine: the build with threads fails to load, as where the browser refuses it (the
// browser's own console line about the refused file is then expected).
export async function openPage(browser, url, { viewport = { width: 1280, height: 800 }, blockThreadedEngine = false } = {}) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  if (blockThreadedEngine)
    await context.route((target) => /\/pbrain-korvel\.wasm$/.test(target.pathname) && !target.pathname.includes('/single/'),
                        (route) => route.abort());
  const page = await context.newPage();
  const problems = [];
  const loads = new Map();
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    if (blockThreadedEngine && /Failed to load resource: net::ERR_FAILED/.test(message.text())) return;
    problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  context.on('response', (response) => {
    const length = Number(response.headers()['content-length'] ?? 0);
    if (response.status() === 200) loads.set(response.url(), length);
  });
  await page.goto(url);
  return { context, page, problems, loadedBytes: () => [...loads.values()].reduce((a, b) => a + b, 0), loads };
}

export async function waitFor(page, predicate, argument, timeout = 30000) {
  await page.waitForFunction(predicate, argument, { timeout, polling: 50 });
}

// The page's read-only view for tests.
export const moves = (page) => page.evaluate(() => window.korvelPage.moves());
export const gameState = (page) => page.evaluate(() => window.korvelPage.state());

export async function waitForEngine(page) {
  await waitFor(page, () => window.korvelPage?.engineReady() === true, undefined, 30000);
}

export async function clickSquare(page, x, y) {
  await page.click(`#board [data-x="${x}"][data-y="${y}"]`);
}

export function check(condition, message) {
  if (!condition) throw new Error(message);
}
