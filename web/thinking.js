// Reads the engine's output lines into data for the page, and turns scores into words. No DOM.
//
// The engine runs in GUI mode (the page sends YX commands), so the moves of a search report are
// letter-number words. Its letter-number words count the other way round from the protocol's
// x,y: the letter is y (the row from the top) and the number is width - x. A move word with a
// colour character in front ("Xh7", the non-GUI form) has the letter for x and the number for y.

// Reported scores are the search's value divided by 4. Below this size a score means little to
// a person; the others are steps on the way to a won game. Measured on the engine's self-play,
// where quiet openings move between about -150 and +250 and a lost position is rarely above 600.
const EVEN_BELOW = 40;
const SLIGHTLY_BELOW = 150;
const BETTER_BELOW = 450;
// The bar's tanh scale: 400 is about three quarters of the way.
const BAR_SCALE = 400;

export function parseCount(text) {
  const m = /^(\d+)([kMG]?)$/.exec(text ?? '');
  if (!m) return null;
  return Number(m[1]) * { '': 1, k: 1e3, M: 1e6, G: 1e9 }[m[2]];
}

// "+M7": the side to move wins, its five on the 7th ply from now; "-M4": it loses; else a number.
export function parseScore(text) {
  const mate = /^([+-])M(\d+)$/.exec(text ?? '');
  if (mate) return { text, mate: (mate[1] === '+' ? 1 : -1) * Number(mate[2]), win: mate[1] === '+' };
  if (/^[+-]?\d+$/.test(text ?? '')) return { text, value: Number(text) };
  return null;
}

function moveWord(word, width, height) {
  let m = /^([a-z])(\d{1,2})$/.exec(word);
  let x, y;
  if (m) {
    y = m[1].charCodeAt(0) - 97;
    x = width - Number(m[2]);
  } else if ((m = /^[XO.]([a-z])(\d{1,2})$/.exec(word))) {
    x = m[1].charCodeAt(0) - 97;
    y = Number(m[2]);
  } else {
    return null;
  }
  return x >= 0 && y >= 0 && x < width && y < height ? [x, y] : null;
}

function point(text, width, height) {
  const m = /^(\d{1,3}),(\d{1,3})$/.exec(text);
  if (!m) return null;
  const x = Number(m[1]), y = Number(m[2]);
  return x < width && y < height ? [x, y] : null;
}

// "depth 18-32 multipv 1 ev -72 lowerbound n 7605k n/ms 3864 tm 1968 pv j8 f8 ..."
function parseReport(words, width, height) {
  const report = { depth: 0, selDepth: 0, multipv: 1, score: null, bound: null, nodes: null, nodesPerMs: null, timeMs: null, pv: [] };
  for (let i = 0; i < words.length; i++) {
    const w = words[i], next = words[i + 1];
    if (w === 'depth') {
      const m = /^(\d+)-(\d+)$/.exec(next ?? '');
      if (!m) return null;
      report.depth = Number(m[1]);
      report.selDepth = Number(m[2]);
      i++;
    } else if (w === 'multipv') { report.multipv = Number(next) || 1; i++; }
    else if (w === 'ev') { report.score = parseScore(next); i++; }
    else if (w === 'lowerbound' || w === 'upperbound') report.bound = w.slice(0, 5);
    else if (w === 'n') { report.nodes = parseCount(next); i++; }
    else if (w === 'n/ms') { report.nodesPerMs = Number(next) || 0; i++; }
    else if (w === 'tm') { report.timeMs = Number(next) || 0; i++; }
    else if (w === 'pv') {
      // A word that is no square ends the line: "(none)" or anything off this board.
      for (const word of words.slice(i + 1)) {
        const p = moveWord(word, width, height);
        if (!p) break;
        report.pv.push(p);
      }
      break;
    }
  }
  return report.score ? report : null;
}

// One engine line to { type, ... }. Types: ok, move, moves (swap-2's three stones), swap,
// forbid, report, best (the move the search prefers right now), error, mood, message, debug,
// about, unknown. `board` is { width, height } of the game the engine plays.
export function parseLine(line, board) {
  const { width, height } = board;
  const text = String(line ?? '').trim();
  if (text === 'OK') return { type: 'ok' };
  if (text === 'SWAP') return { type: 'swap' };
  const single = point(text, width, height);
  if (single) return { type: 'move', x: single[0], y: single[1] };
  if (/^\d+,\d+(\s+\d+,\d+)+$/.test(text)) {
    const moves = text.split(/\s+/).map((t) => point(t, width, height));
    if (moves.every(Boolean)) return { type: 'moves', moves };
    return { type: 'error', message: `the engine answered squares off the board: ${text}` };
  }
  if (/^\d+,\d+$/.test(text)) return { type: 'error', message: `the engine answered a square off the board: ${text}` };
  if (text.startsWith('FORBID')) {
    const m = /^FORBID\s*((?:\d{4})*)\.$/.exec(text);
    if (!m) return { type: 'error', message: `unreadable forbidden points: ${text}` };
    const points = [];
    for (let i = 0; i < m[1].length; i += 4) {
      const x = Number(m[1].slice(i, i + 2)), y = Number(m[1].slice(i + 2, i + 4));
      if (x < width && y < height) points.push([x, y]);
    }
    return { type: 'forbid', points };
  }
  if (text.startsWith('ERROR')) return { type: 'error', message: text.slice(5).trim() || 'unknown error' };
  if (text.startsWith('UNKNOWN')) return { type: 'error', message: `the engine did not understand: ${text.slice(7).trim()}` };
  if (text.startsWith('DEBUG')) return { type: 'debug', text: text.slice(5).trim() };
  if (text.startsWith('MESSAGE')) {
    const body = text.slice(7).trim();
    const words = body.split(/\s+/);
    if (words[0] === 'depth') {
      const report = parseReport(words, width, height);
      return report ? { type: 'report', ...report } : { type: 'message', text: body };
    }
    if (words[0] === 'REALTIME' && words[1] === 'BEST') {
      const p = point(words[2] ?? '', width, height);
      if (p) return { type: 'best', x: p[0], y: p[1] };
    }
    if (/^:\s*BAD COMMAND/.test(body)) return { type: 'error', message: body.replace(/^:\s*/, '') };
    const mood = /^(?:\S+\s+)?(\S+)\s+->\s+(\S+)$/.exec(body);
    if (mood && parseScore(mood[1]) && parseScore(mood[2]))
      return { type: 'mood', from: parseScore(mood[1]), to: parseScore(mood[2]) };
    return { type: 'message', text: body };
  }
  if (/^name="/.test(text)) {
    const fields = {};
    for (const m of text.matchAll(/(\w+)="([^"]*)"/g)) fields[m[1]] = m[2];
    return { type: 'about', fields };
  }
  return { type: 'unknown', text };
}

function other(colour) { return colour === 'black' ? 'white' : 'black'; }
function capital(s) { return s[0].toUpperCase() + s.slice(1); }

// A score (from the side to move's view, as the engine reports it) for a person: who stands
// better in words, and a bar from -1 (white wins) to +1 (black wins).
export function describeScore(score, sideToMove) {
  if (!score) return { text: '', bar: 0, winner: null };
  if (score.mate !== undefined) {
    const winner = score.win ? sideToMove : other(sideToMove);
    const plies = Math.abs(score.mate);
    // The winner's own moves, the five included: +M1 is a five now, +M3 two moves, -M2 one.
    const moves = score.win ? Math.ceil(plies / 2) : Math.max(1, Math.ceil(plies / 2));
    const text = plies === 0 ? `${capital(winner)} has won` : `${capital(winner)} wins in ${moves} move${moves === 1 ? '' : 's'}`;
    return { text, bar: winner === 'black' ? 1 : -1, winner };
  }
  const forBlack = sideToMove === 'black' ? score.value : -score.value;
  const leader = forBlack > 0 ? 'black' : 'white';
  const size = Math.abs(forBlack);
  let text;
  if (size < EVEN_BELOW) text = 'The game is even';
  else if (size < SLIGHTLY_BELOW) text = `${capital(leader)} is slightly better`;
  else if (size < BETTER_BELOW) text = `${capital(leader)} is better`;
  else text = `${capital(leader)} is much better`;
  // points: the engine's units, for the side that stands better (none when level).
  return { text, bar: Math.tanh(forBlack / BAR_SCALE), winner: null, leader: forBlack === 0 ? null : leader, points: size };
}

// The score from black's view as a short signed text in the engine's own units ("+72", "-40"),
// or who wins and in how many plies ("B+M7").
export function scoreShort(score, sideToMove) {
  if (!score) return '';
  if (score.mate !== undefined) {
    const winner = score.win ? sideToMove : other(sideToMove);
    return `${winner === 'black' ? 'B' : 'W'}+M${Math.abs(score.mate)}`;
  }
  const forBlack = sideToMove === 'black' ? score.value : -score.value;
  return forBlack > 0 ? `+${forBlack}` : String(forBlack);
}

// 3864 nodes/ms as "3.9 M/s".
export function speedText(nodesPerMs) {
  if (nodesPerMs === null || nodesPerMs === undefined) return '';
  const perSecond = nodesPerMs * 1000;
  if (perSecond >= 1e6) return `${(perSecond / 1e6).toFixed(1)} M/s`;
  if (perSecond >= 1e3) return `${Math.round(perSecond / 1e3)} k/s`;
  return `${perSecond} /s`;
}

// The lines of one search as they come in: the newest report of each multipv rank. A report of
// rank 1 at a new depth starts the table again, so lines of a shallower depth do not linger
// once the new depth has its own.
export class SearchLines {
  #lines = [];
  #depth = 0;
  add(report) {
    const rank = Math.max(1, report.multipv) - 1;
    if (rank === 0 && report.depth > this.#depth) {
      this.#depth = report.depth;
      this.#lines = this.#lines.map((line) => ({ ...line, stale: true }));
    }
    this.#lines[rank] = { ...report, stale: false };
  }
  lines() { return this.#lines.filter(Boolean); }
  best() { return this.#lines[0] ?? null; }
  clear() { this.#lines = []; this.#depth = 0; }
}
