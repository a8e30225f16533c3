// The game record: board size, rule, the moves and where in them we are (undo and redo move that
// place, they never forget moves), and the record's text forms: a move list, SGF and a link.
// No DOM and no engine here, so that node's test runner can check every form.
//
// Squares are (x, y): x the column from the left, y the row from the top, both from 0, as the
// engine protocol counts them. People read squares as a letter and a number: the letter is the
// column, the number counts rows from the bottom ("h8" is the centre of 15 x 15).
//
// Every parse function returns { ok: true, game } or { ok: false, error } and never throws: the
// texts come from files, text boxes and links that anyone can damage.

export const MIN_SIZE = 5;
export const MAX_SIZE = 20;
export const RULES = Object.freeze({ 0: 'freestyle', 1: 'standard', 4: 'renju' });
const LETTERS = 'abcdefghijklmnopqrst';
// Far above any real game of 20 x 20; keeps a pasted megabyte of junk from stalling the page.
const MAX_TEXT_LENGTH = 200000;

export function isRule(rule) {
  return Object.hasOwn(RULES, String(rule)) && Number.isInteger(rule);
}

export function ruleName(rule) {
  return RULES[rule] ?? 'unknown';
}

// "freestyle", "standard", "renju" or their numbers; undefined for anything else.
export function ruleFromText(text) {
  const t = String(text).trim().toLowerCase();
  for (const [number, name] of Object.entries(RULES)) if (t === number || t === name) return Number(number);
  if (t === 'free' || t === 'gomoku') return 0;
  return undefined;
}

function sizeOk(n) {
  return Number.isInteger(n) && n >= MIN_SIZE && n <= MAX_SIZE;
}

// "15" for a square board, "15x12" (width x height) otherwise.
export function sizeText(width, height) {
  return width === height ? String(width) : `${width}x${height}`;
}

// "15", "15x12" or "15:12" (SGF's form) to { width, height }, or { error }.
export function parseSize(text) {
  const m = /^\s*(\d{1,3})\s*(?:[x:×]\s*(\d{1,3}))?\s*$/i.exec(String(text));
  if (!m) return { error: `"${shorten(text)}" is no board size (write 15 or 15x12)` };
  const width = Number(m[1]);
  const height = m[2] === undefined ? width : Number(m[2]);
  if (!sizeOk(width) || !sizeOk(height))
    return { error: `board size ${sizeText(width, height)} is outside ${MIN_SIZE}..${MAX_SIZE}` };
  return { width, height };
}

export function squareName(x, y, height) {
  return LETTERS[x] + String(height - y);
}

// A long piece of bad input quoted in an error message is cut, so the message stays readable.
function shorten(text, length = 24) {
  const s = String(text);
  return s.length > length ? s.slice(0, length) + '…' : s;
}

export class GameRecord {
  #moves = [];   // every move, the undone ones after the cursor included
  #cursor = 0;   // moves played
  #grid;         // 0 empty, 1 black, 2 white: the position at the cursor

  // Throws on a bad size or rule: callers that read user input go through makeGame instead.
  constructor(width = 15, height = width, rule = 0) {
    if (!sizeOk(width) || !sizeOk(height)) throw new RangeError(`bad board size ${width}x${height}`);
    if (!isRule(rule)) throw new RangeError(`bad rule ${rule}`);
    this.width = width;
    this.height = height;
    this.rule = rule;
    this.#grid = new Uint8Array(width * height);
  }

  get length() { return this.#cursor; }
  get total() { return this.#moves.length; }

  // The moves played, as fresh [x, y] pairs: nobody outside may edit the record's own list.
  moves() { return this.#moves.slice(0, this.#cursor).map(([x, y]) => [x, y]); }
  allMoves() { return this.#moves.map(([x, y]) => [x, y]); }

  lastMove() {
    return this.#cursor > 0 ? [...this.#moves[this.#cursor - 1]] : null;
  }

  // Black moves first, then the colours alternate.
  colourOfMove(index) { return index % 2 === 0 ? 'black' : 'white'; }
  colourToMove() { return this.colourOfMove(this.#cursor); }

  inside(x, y) {
    return Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0 && x < this.width && y < this.height;
  }

  stoneAt(x, y) {
    if (!this.inside(x, y)) return null;
    const v = this.#grid[y * this.width + x];
    return v === 1 ? 'black' : v === 2 ? 'white' : null;
  }

  isEmpty(x, y) {
    return this.inside(x, y) && this.#grid[y * this.width + x] === 0;
  }

  isFull() { return this.#cursor === this.width * this.height; }

  // Plays a stone for the side to move. Playing the move that redo would bring back keeps the
  // rest of the undone moves; any other move starts a new line and drops them.
  play(x, y) {
    if (!this.isEmpty(x, y)) return false;
    const next = this.#moves[this.#cursor];
    if (!next || next[0] !== x || next[1] !== y) this.#moves.length = this.#cursor;
    if (this.#moves.length === this.#cursor) this.#moves.push([x, y]);
    this.#grid[y * this.width + x] = this.#cursor % 2 === 0 ? 1 : 2;
    this.#cursor++;
    return true;
  }

  canUndo() { return this.#cursor > 0; }
  canRedo() { return this.#cursor < this.#moves.length; }

  undo() {
    if (!this.canUndo()) return false;
    this.#cursor--;
    const [x, y] = this.#moves[this.#cursor];
    this.#grid[y * this.width + x] = 0;
    return true;
  }

  redo() {
    if (!this.canRedo()) return false;
    const [x, y] = this.#moves[this.#cursor];
    this.#grid[y * this.width + x] = this.#cursor % 2 === 0 ? 1 : 2;
    this.#cursor++;
    return true;
  }

  // Moves the cursor to `n` moves played (clamped to the record).
  goTo(n) {
    const target = Math.max(0, Math.min(this.#moves.length, Math.trunc(n) || 0));
    while (this.#cursor > target) this.undo();
    while (this.#cursor < target) this.redo();
  }

  // Drops the undone moves: the record ends at the cursor.
  truncate() { this.#moves.length = this.#cursor; }

  name(x, y) { return squareName(x, y, this.height); }
}

// A record from checked parts, or the first thing wrong with them.
export function makeGame({ width = 15, height = width, rule = 0, moves = [] } = {}) {
  if (!sizeOk(width) || !sizeOk(height))
    return { ok: false, error: `board size ${sizeText(width, height)} is outside ${MIN_SIZE}..${MAX_SIZE}` };
  if (!isRule(rule)) return { ok: false, error: `rule ${shorten(rule)} is not one of 0 freestyle, 1 standard, 4 renju` };
  const game = new GameRecord(width, height, rule);
  for (let i = 0; i < moves.length; i++) {
    const [x, y] = moves[i];
    if (!game.inside(x, y))
      return { ok: false, error: `move ${i + 1} is off the ${sizeText(width, height)} board` };
    if (!game.play(x, y)) return { ok: false, error: `move ${i + 1} (${game.name(x, y)}) is on an occupied square` };
  }
  return { ok: true, game };
}

// ---- Move lists: "h8 i9 j10", or the link's compact "h8i9j10" ----

// Reads squares written as letter + number, separated by nothing, blanks, commas or move numbers
// ("1. h8 i9 2. j10"). The number takes two digits when two follow the letter.
function readSquares(text, width, height) {
  const moves = [];
  const token = /[\s,;]*(?:\d+\.+[\s]*)?([a-zA-Z])(\d{1,2})/y;
  const tail = /[\s,;]*$/y;
  let at = 0;
  while (at < text.length) {
    tail.lastIndex = at;
    if (tail.test(text)) break;
    token.lastIndex = at;
    const m = token.exec(text);
    if (!m) return { error: `cannot read the move list at "${shorten(text.slice(at).trim())}"` };
    const x = m[1].toLowerCase().charCodeAt(0) - 97;
    const number = Number(m[2]);
    const name = m[1] + m[2];
    if (x >= width || number < 1 || number > height)
      return { error: `move ${moves.length + 1} (${name}) is off the ${sizeText(width, height)} board` };
    moves.push([x, height - number]);
    at = token.lastIndex;
  }
  return { moves };
}

export function movesText(game, { compact = false } = {}) {
  return game.moves().map(([x, y]) => game.name(x, y)).join(compact ? '' : ' ');
}

// The saved move list: a comment line with the size and rule, then the moves numbered in pairs.
export function writeMoveList(game) {
  const names = game.moves().map(([x, y]) => game.name(x, y));
  const lines = [`# Korvel game, size ${sizeText(game.width, game.height)}, rule ${ruleName(game.rule)}`];
  for (let i = 0; i < names.length; i += 2)
    lines.push(`${i / 2 + 1}. ${names[i]}${names[i + 1] ? ' ' + names[i + 1] : ''}`);
  return lines.join('\n') + '\n';
}

// A move list as writeMoveList writes it, or bare moves; lines starting with # may name a size
// ("size 15x12") and a rule ("rule renju"), otherwise `defaults` (the board in use) hold.
export function parseMoveList(text, defaults = {}) {
  try {
    const checked = checkText(text);
    if (checked.error) return { ok: false, error: checked.error };
    let { width = 15, height = width, rule = 0 } = defaults;
    const body = [];
    for (const line of checked.text.split(/\r?\n|\r/)) {
      if (!line.trim().startsWith('#')) { body.push(line); continue; }
      const size = /\bsize\s+([0-9]+\s*(?:[x:×]\s*[0-9]+)?)/i.exec(line);
      if (size) {
        const s = parseSize(size[1]);
        if (s.error) return { ok: false, error: s.error };
        ({ width, height } = s);
      }
      const r = /\brule\s+([a-z0-9]+)/i.exec(line);
      if (r) {
        rule = ruleFromText(r[1]);
        if (rule === undefined) return { ok: false, error: `unknown rule "${shorten(r[1])}"` };
      }
    }
    const read = readSquares(body.join('\n'), width, height);
    if (read.error) return { ok: false, error: read.error };
    return makeGame({ width, height, rule, moves: read.moves });
  } catch (e) {
    return { ok: false, error: `cannot read the move list (${e.message})` };
  }
}

function checkText(text) {
  if (typeof text !== 'string') return { error: 'no text to read' };
  if (text.length > MAX_TEXT_LENGTH) return { error: `the text is too long (${text.length} characters)` };
  return { text };
}

// ---- SGF ----

function sgfPoint(x, y) { return LETTERS[x] + LETTERS[y]; }

function sgfEscape(text) { return String(text).replace(/[\\\]]/g, (c) => '\\' + c); }

// FF[4] GM[4]: SZ[15] or SZ[15:12] (width:height), the rule as RU, moves as B[hh] W[ii] with
// the column letter first and rows from the top, as SGF counts them.
export function writeSgf(game, { result, black, white, date } = {}) {
  let root = `;FF[4]GM[4]CA[UTF-8]AP[Korvel]SZ[${game.width === game.height ? game.width : `${game.width}:${game.height}`}]`;
  root += `RU[${ruleName(game.rule)}]`;
  if (black) root += `PB[${sgfEscape(black)}]`;
  if (white) root += `PW[${sgfEscape(white)}]`;
  if (date) root += `DT[${sgfEscape(date)}]`;
  const re = { 'black-wins': 'B+', 'white-wins': 'W+', draw: '0' }[result];
  if (re) root += `RE[${re}]`;
  const nodes = game.moves().map(([x, y], i) => `;${i % 2 === 0 ? 'B' : 'W'}[${sgfPoint(x, y)}]`);
  // A few moves a line keeps the file easy to read and to compare.
  const lines = [`(${root}`];
  for (let i = 0; i < nodes.length; i += 10) lines.push(nodes.slice(i, i + 10).join(''));
  return lines.join('\n') + ')\n';
}

// The main line of the first game in the text: the root node and, at every branch, the first
// variation. It ends at the first ')', so the rest of the file is never looked at.
function sgfMainLine(text) {
  const start = text.indexOf('(');
  if (start < 0) return { error: 'this is not SGF: no "(" found' };
  const nodes = [];
  let node = null;
  let ident = null;     // the property being read; it may take several values
  let i = start + 1;
  while (i < text.length) {
    const c = text[i];
    if (c === ')') return { nodes };
    if (c === ';') { node = []; nodes.push(node); ident = null; i++; continue; }
    if (c === '(') { ident = null; i++; continue; }
    if (/\s/.test(c)) { i++; continue; }
    if (/[A-Za-z]/.test(c)) {
      if (!node) return { error: 'SGF property before the first node ";"' };
      let j = i;
      while (j < text.length && /[A-Za-z]/.test(text[j])) j++;
      // Old SGF writes long names such as AddBlack: the capitals are the identifier.
      ident = text.slice(i, j).replace(/[a-z]/g, '');
      if (!ident) return { error: `unknown SGF property "${shorten(text.slice(i, j))}"` };
      i = j;
      while (i < text.length && /\s/.test(text[i])) i++;
      if (text[i] !== '[') return { error: `SGF property ${ident} has no value` };
      continue;
    }
    if (c === '[') {
      if (!ident) return { error: 'SGF value without a property' };
      let value = '';
      let j = i + 1;
      for (; j < text.length && text[j] !== ']'; j++) {
        if (text[j] === '\\') j++;
        if (j < text.length) value += text[j];
      }
      if (j >= text.length) return { error: 'the SGF is cut off inside a value' };
      node.push([ident, value]);
      i = j + 1;
      continue;
    }
    return { error: `unexpected "${c}" in the SGF` };
  }
  return { error: 'the SGF is cut off: a ")" is missing' };
}

export function parseSgf(text) {
  try {
    const checked = checkText(text);
    if (checked.error) return { ok: false, error: checked.error };
    const tree = sgfMainLine(checked.text);
    if (tree.error) return { ok: false, error: tree.error };
    if (tree.nodes.length === 0) return { ok: false, error: 'the SGF holds no game' };
    let width = 15, height = 15, rule = 0;
    const moves = [];
    for (const [index, node] of tree.nodes.entries()) {
      for (const [ident, value] of node) {
        if (index === 0 && ident === 'GM' && value.trim() !== '4')
          return { ok: false, error: `the SGF is not a Gomoku game (GM[${shorten(value)}])` };
        if (index === 0 && ident === 'SZ') {
          const s = parseSize(value);
          if (s.error) return { ok: false, error: s.error };
          ({ width, height } = s);
        }
        if (index === 0 && ident === 'RU') {
          const r = ruleFromText(value);
          if (r === undefined) return { ok: false, error: `unknown rule RU[${shorten(value)}]` };
          rule = r;
        }
        if (ident === 'AB' || ident === 'AW' || ident === 'AE')
          return { ok: false, error: 'stones set up with AB/AW are not supported: only moves B[] and W[]' };
        if (ident !== 'B' && ident !== 'W') continue;
        const n = moves.length + 1;
        const expected = moves.length % 2 === 0 ? 'B' : 'W';
        if (ident !== expected)
          return { ok: false, error: `move ${n} is ${ident === 'B' ? 'black' : 'white'}'s: moves must alternate, black first` };
        const v = value.trim();
        if (v === '') return { ok: false, error: `move ${n} is a pass, which Gomoku has not` };
        const m = /^([a-t])([a-t])$/.exec(v);
        if (!m) return { ok: false, error: `move ${n} has the bad point "${shorten(v)}"` };
        moves.push([LETTERS.indexOf(m[1]), LETTERS.indexOf(m[2])]);
      }
    }
    return makeGame({ width, height, rule, moves });
  } catch (e) {
    return { ok: false, error: `cannot read the SGF (${e.message})` };
  }
}

// ---- Links: #s=15&r=0&m=h8i9j10 ----

export function writeLink(game) {
  return `#s=${sizeText(game.width, game.height)}&r=${game.rule}&m=${movesText(game, { compact: true })}`;
}

// A hash as writeLink makes it (the "#" may be missing). A missing s means 15, a missing r
// freestyle, a missing m the empty board; anything present must be right, and keys we do not
// know are an error too: a link that has lost a piece should say so, not show another game.
export function parseLink(hash) {
  try {
    const checked = checkText(hash);
    if (checked.error) return { ok: false, error: checked.error };
    let text = checked.text.trim();
    if (text.startsWith('#')) text = text.slice(1);
    const fields = new Map();
    for (const part of text.split('&')) {
      if (part === '') continue;
      const eq = part.indexOf('=');
      if (eq < 0) return { ok: false, error: `the link part "${shorten(part)}" has no "="` };
      let key, value;
      try {
        key = decodeURIComponent(part.slice(0, eq));
        value = decodeURIComponent(part.slice(eq + 1));
      } catch {
        return { ok: false, error: `the link part "${shorten(part)}" is damaged` };
      }
      if (!['s', 'r', 'm'].includes(key)) return { ok: false, error: `the link has the unknown part "${shorten(key)}"` };
      if (fields.has(key)) return { ok: false, error: `the link has "${key}" twice` };
      fields.set(key, value);
    }
    const size = parseSize(fields.get('s') ?? '15');
    if (size.error) return { ok: false, error: size.error };
    const ruleText = fields.get('r') ?? '0';
    if (!/^[014]$/.test(ruleText)) return { ok: false, error: `rule "${shorten(ruleText)}" is not 0, 1 or 4` };
    const read = readSquares(fields.get('m') ?? '', size.width, size.height);
    if (read.error) return { ok: false, error: read.error };
    const made = makeGame({ ...size, rule: Number(ruleText), moves: read.moves });
    return made;
  } catch (e) {
    return { ok: false, error: `cannot read the link (${e.message})` };
  }
}

// Whatever the load box holds: SGF, a link or a move list, told apart by their look.
export function parseAny(text, defaults) {
  if (typeof text !== 'string' || text.trim() === '') return { ok: false, error: 'the text box is empty' };
  const t = text.trim();
  if (t.startsWith('(')) return parseSgf(t);
  // A link pasted whole (https://…/#s=15&m=h8) or just its hash part.
  const linkAt = t.search(/#[srm]=/);
  if (linkAt >= 0) return parseLink(t.slice(linkAt));
  if (/^[srm]=/.test(t)) return parseLink(t);
  return parseMoveList(t, defaults);
}
