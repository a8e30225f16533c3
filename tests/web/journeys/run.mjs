// Runs every journey of journeys.mjs in Debian's Chromium against the page in build/web (make
// web), served with the isolation headers or, for the journeys marked plain, without. Prints one
// line per journey and the figures; exits 1 when a journey failed. A name filter may be given:
// node journeys/run.mjs analysis
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { launchBrowser, openPage, outputDir, startServer } from './harness.mjs';
import { journeys } from './journeys.mjs';

const filter = process.argv[2] ?? '';
const chosen = journeys.filter((journey) => journey.name.includes(filter));
const servers = { isolated: await startServer(), plain: await startServer({ plain: true }) };
const browser = await launchBrowser();
const figures = {};
let failures = 0;

for (const journey of chosen) {
  const opened = [];
  const started = Date.now();
  const server = journey.plain ? servers.plain : servers.isolated;
  const tools = {
    open: async (options) => {
      const page = await openPage(browser, server.url, options);
      opened.push(page);
      return page;
    },
    report: (name, value) => {
      figures[name] = value;
    },
    screenshot: (page, name) => page.screenshot({ path: path.join(outputDir, name) }),
  };
  let failure = null;
  try {
    await journey.run(tools);
  } catch (error) {
    failure = error.message.split('\n')[0];
  }
  for (const { page, problems, context } of opened) {
    if (!failure && problems.length > 0) failure = problems.join('; ');
    if (failure) await page.screenshot({ path: path.join(outputDir, `failed-${chosen.indexOf(journey)}.png`) }).catch(() => {});
    await context.close();
  }
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  console.log(`${failure ? 'FAIL' : 'ok  '} ${journey.name} (${seconds} s)${failure ? `\n     ${failure}` : ''}`);
  if (failure) ++failures;
}

await browser.close();
servers.isolated.stop();
servers.plain.stop();
for (const [name, value] of Object.entries(figures)) console.log(`figure: ${name}: ${value}`);
await writeFile(path.join(outputDir, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
console.log(`${chosen.length - failures} of ${chosen.length} journeys passed`);
process.exit(failures === 0 ? 0 : 1);
