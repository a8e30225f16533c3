// The journeys a person makes through the page, each in a fresh browser context. Every journey
// fails on a console error. Figures (load time, bytes, long tasks) are reported, never judged:
// timing belongs to measurements, not to pass or fail.
import path from 'node:path';
import { readFile } from 'node:fs/promises';
import { check, clickSquare, gameState, moves, outputDir, waitFor, waitForEngine } from './harness.mjs';

const key = (x, y) => `${x},${y}`;

// A new game through the page's own controls.
async function newGame(page, { size = '15', rule = '0', engineColour = 'white', time = '500' } = {}) {
  await page.selectOption('#size', size);
  await page.selectOption('#rule', rule);
  await page.selectOption('#engine-colour', engineColour);
  await page.selectOption('#time', time);
  await page.click('#new-game');
  await waitFor(page, () => window.korvelPage.moves().length === 0 || window.korvelPage.state() === 'playing');
}

async function waitForMoveCount(page, count, timeout = 30000) {
  await waitFor(page, (n) => window.korvelPage.moves().length >= n || window.korvelPage.state() !== 'playing', count,
                timeout);
}

// An empty square next to the stones, the nearest to the last move first: the person's move.
async function pickMove(page) {
  const played = await moves(page);
  const taken = new Set(played.map(([x, y]) => key(x, y)));
  const [lx, ly] = played.at(-1) ?? [7, 7];
  for (let r = 1; r < 15; ++r)
    for (let dy = -r; dy <= r; ++dy)
      for (let dx = -r; dx <= r; ++dx) {
        const x = lx + dx;
        const y = ly + dy;
        if (x >= 0 && y >= 0 && x < 15 && y < 15 && !taken.has(key(x, y))) return [x, y];
      }
  throw new Error('no empty square left');
}

// The person plays one move and waits for the engine's reply.
async function playAndWait(page) {
  const before = (await moves(page)).length;
  const [x, y] = await pickMove(page);
  await clickSquare(page, x, y);
  await waitForMoveCount(page, before + 2);
}

const squareStone = (page, x, y) =>
  page.evaluate(([x, y]) => {
    const square = document.querySelector(`#board [data-x="${x}"][data-y="${y}"]`);
    return square?.getAttribute('data-stone') ?? square?.querySelector('[data-stone]')?.getAttribute('data-stone') ?? null;
  }, [x, y]);

export const journeys = [
  {
    name: 'a first visit loads the page and the engine answers its first move',
    async run({ open, report }) {
      const { page, loadedBytes } = await open();
      await waitForEngine(page);
      await newGame(page, { engineColour: 'black', time: '1000' });
      await waitForMoveCount(page, 1);
      const firstAnswerMs = await page.evaluate(() => performance.now());
      report('first visit: from opening the page to the engine\'s first move (ms)', Math.round(firstAnswerMs));
      report('first visit: bytes loaded', loadedBytes());
      check((await moves(page)).length === 1, 'the engine has not played its first move');
      // The first answer the engine searches for, a second's worth.
      await playAndWait(page);
      report('first visit: from opening the page to the engine\'s answer to the first move, at 1 s a move (ms)',
             Math.round(await page.evaluate(() => performance.now())));
    },
  },
  {
    name: 'a whole game played by clicks ends with a winner the page names; undo gives the position back',
    async run({ open }) {
      const { page } = await open();
      await waitForEngine(page);
      await newGame(page, { engineColour: 'white', time: '500' });
      for (let i = 0; i < 3; ++i) await playAndWait(page);
      const before = await moves(page);
      await playAndWait(page);
      const undone = (await moves(page)).slice(before.length);
      await page.click('#undo');
      await waitFor(page, (n) => window.korvelPage.moves().length === n, before.length);
      check(JSON.stringify(await moves(page)) === JSON.stringify(before), 'undo did not give back the position');
      for (const [x, y] of undone) check((await squareStone(page, x, y)) === null, `a stone stayed on ${x},${y} after undo`);
      for (let i = 0; i < 120 && (await gameState(page)) === 'playing'; ++i) await playAndWait(page);
      const state = await gameState(page);
      check(state === 'black-wins' || state === 'white-wins', `the game ended as ${state}`);
      const status = await page.textContent('#status');
      check(/(black|white) wins/i.test(status), `the status says "${status}"`);
    },
  },
  {
    name: 'analysis shows a principal variation and the best moves, and stops when asked',
    async run({ open, report, screenshot }) {
      const { page } = await open();
      await waitForEngine(page);
      await newGame(page, { engineColour: 'white', time: '500' });
      await playAndWait(page);
      await playAndWait(page);
      await page.evaluate(() => {
        window.longTasks = [];
        new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => e.duration)))
          .observe({ type: 'longtask' });
      });
      await page.click('#analyse');
      await waitFor(page, () => document.querySelector('#pv')?.textContent.trim().length > 0);
      await waitFor(page, () => document.querySelectorAll('#nbest li, #nbest tr, #nbest [data-move]').length >= 2);
      await page.waitForTimeout(10000);
      await screenshot(page, 'page.png');
      const longTasks = await page.evaluate(() => window.longTasks);
      report('analysis: main-thread tasks over 50 ms in 10 s', longTasks.length);
      report('analysis: longest main-thread task (ms)', Math.round(Math.max(0, ...longTasks)));
      const played = (await moves(page)).length;
      await page.click('#analyse');
      await waitFor(page, () => !/stop/i.test(document.querySelector('#analyse').textContent), undefined, 5000);
      await page.waitForTimeout(1500);
      check((await moves(page)).length === played, 'stopping the analysis played a move');
    },
  },
  {
    name: 'a saved game (move list and SGF) loads back to the same position',
    async run({ open }) {
      const { page } = await open();
      await waitForEngine(page);
      await newGame(page, { engineColour: 'white', time: '500' });
      for (let i = 0; i < 3; ++i) await playAndWait(page);
      const saved = await moves(page);
      for (const button of ['#save-moves', '#save-sgf']) {
        const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
        const text = await readFile(await download.path(), 'utf8');
        await newGame(page, { engineColour: 'none', time: '500' });
        check((await moves(page)).length === 0, 'a new game is not empty');
        if (!(await page.isVisible('#load-text'))) await page.click('#load');
        await page.fill('#load-text', text);
        await page.click('#load-apply');
        await waitFor(page, (n) => window.korvelPage.moves().length === n, saved.length);
        check(JSON.stringify(await moves(page)) === JSON.stringify(saved), `${button}: the loaded game differs`);
      }
    },
  },
  {
    name: 'the engine finds the winning move of a position with a forced win',
    async run({ open }) {
      // Black to move: h8 makes a four (e8-h8, closed by white at d8) and an open three (h6-h8)
      // at once, the only winning move.
      const { page } = await open();
      await waitForEngine(page);
      await newGame(page, { engineColour: 'none', time: '1000' });
      const stones = [[5, 7], [4, 7], [6, 7], [10, 10], [7, 7], [12, 2], [8, 5], [2, 12], [8, 6], [12, 12]];
      for (const [x, y] of stones) await clickSquare(page, x, y);
      await waitFor(page, (n) => window.korvelPage.moves().length === n, stones.length);
      await page.click('#hint');
      await waitFor(page, () => window.korvelPage.hint?.() != null, undefined, 15000);
      const hint = await page.evaluate(() => window.korvelPage.hint());
      check(JSON.stringify(hint) === JSON.stringify([8, 7]), `the hint is ${JSON.stringify(hint)}, not 8,7`);
    },
  },
  {
    name: 'under renju black\'s forbidden point is marked and refused',
    async run({ open }) {
      // Black's h8 i8 and j7 j6 meet at j8 in two open threes: a double three.
      const { page } = await open();
      await waitForEngine(page);
      await newGame(page, { rule: '4', engineColour: 'none' });
      const stones = [[7, 7], [1, 1], [8, 7], [1, 3], [9, 8], [13, 1], [9, 9], [13, 13]];
      for (const [x, y] of stones) {
        await clickSquare(page, x, y);
        await waitFor(page, () => !window.korvelPage.engineBusy());
      }
      await waitFor(page, () => window.korvelPage.forbidden().length > 0, undefined, 10000);
      const forbidden = await page.evaluate(() => window.korvelPage.forbidden());
      check(JSON.stringify(forbidden) === JSON.stringify([[9, 7]]), `forbidden points ${JSON.stringify(forbidden)}, not 9,7`);
      await clickSquare(page, 9, 7);
      await page.waitForTimeout(300);
      check((await moves(page)).length === stones.length, 'black played the forbidden point');
    },
  },
  {
    name: 'without cross-origin isolation the page still plays',
    plain: true,
    async run({ open, report }) {
      const { page } = await open();
      await waitForEngine(page);
      check(!(await page.evaluate(() => crossOriginIsolated)), 'the plain server isolated the page');
      await newGame(page, { engineColour: 'white', time: '1000' });
      await playAndWait(page);
      report('without isolation: from opening the page to the engine\'s answer to the first move, at 1 s a move (ms)',
             Math.round(await page.evaluate(() => performance.now())));
      await playAndWait(page);
      check((await moves(page)).length === 4, 'the engine did not answer');
    },
  },
  {
    name: 'when the engine with threads cannot start (a phone refusing its memory), the one without plays',
    async run({ open }) {
      const { page, context } = await open({ blockThreadedEngine: true });
      await waitForEngine(page);
      check(await page.evaluate(() => crossOriginIsolated), 'the page is not isolated');
      await newGame(page, { engineColour: 'white', time: '500' });
      await playAndWait(page);
      check((await moves(page)).length === 2, 'the engine did not answer');
      await context.close();
    },
  },
  {
    name: 'on a phone the board fits the screen',
    async run({ open, screenshot }) {
      const { page } = await open({ viewport: { width: 390, height: 844 } });
      await waitForEngine(page);
      await newGame(page, { engineColour: 'white', time: '500' });
      await playAndWait(page);
      const box = await page.locator('#board').boundingBox();
      check(box && box.x >= 0 && box.x + box.width <= 390 + 0.5, `the board is ${JSON.stringify(box)} on a 390 px screen`);
      await screenshot(page, 'phone.png');
    },
  },
];

export const screenshotPath = (name) => path.join(outputDir, name);
