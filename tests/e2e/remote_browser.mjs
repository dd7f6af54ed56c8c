#!/usr/bin/env node
// The phone remote in headless Chromium against a running Velmora: how long a tap takes to reach
// the program and to come back onto the page, then the path a musician leans on during a show.
//
//   node remote_browser.mjs --url 'http://127.0.0.1:PORT/?token=T' --out DIR
//        [--rounds 50] [--chromium /usr/bin/chromium] [--poll-rate 18] [--check-pad]
//        [--reconnect]
//
// --poll-rate caps the GET /api/state requests a second (in bursts of twice that): the server
// refuses an address past 20 a second, and a refused poll would blur the timing it measures.
// --check-pad also starts a pad key, which needs the program to have pad sounds to play.
// --reconnect ends by printing "reconnect: drop it now" and waiting for the connection to go
// and come back by itself (the caller switches the remote off and on, as a Wi-Fi drop would
// cut it), then taps once more.
// Exits 0 when everything held, 1 on a failure, 2 on a wrong command line.

import { access, constants, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';

const WAIT_MS = 5000;
const POLL_MS = 2;
// A round is started only with this many polls in hand: 2 ms apart they cover the usual tap.
const ROUND_POLLS = 16;
// Taps at a musician's pace: the socket's own rate limit drops commands that come faster.
const ROUND_GAP_MS = 100;
const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const CHROMIUM_ARGS = [
  '--headless=new',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
const USAGE =
  "usage: node remote_browser.mjs --url 'http://HOST:PORT/?token=T' --out DIR " +
  '[--rounds 50] [--chromium PATH] [--poll-rate 18] [--check-pad]';

class Failure extends Error {}
class UsageError extends Failure {}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The same clock as the page's performance.timeOrigin + performance.now(), so the two compare.
const wallClock = () => performance.timeOrigin + performance.now();

// ---- command line and browser ------------------------------------------------------------

function readOptions(argv) {
  let values;
  try {
    ({ values } = parseArgs({
      args: argv,
      options: {
        url: { type: 'string' },
        out: { type: 'string' },
        rounds: { type: 'string', default: '50' },
        chromium: { type: 'string' },
        'poll-rate': { type: 'string', default: '18' },
        'check-pad': { type: 'boolean', default: false },
        reconnect: { type: 'boolean', default: false },
      },
    }));
  } catch (error) {
    throw new UsageError(`${error.message}\n${USAGE}`);
  }
  if (!values.url || !values.out) throw new UsageError(USAGE);
  let url;
  try {
    url = new URL(values.url);
  } catch {
    throw new UsageError(`--url is not an address\n${USAGE}`);
  }
  const token = url.searchParams.get('token');
  if (!token) throw new UsageError(`--url must carry ?token=\n${USAGE}`);
  const rounds = Number(values.rounds);
  if (!Number.isInteger(rounds) || rounds < 1) throw new UsageError(`--rounds must be a whole number above 0\n${USAGE}`);
  const pollRate = Number(values['poll-rate']);
  if (!(pollRate >= 1)) throw new UsageError(`--poll-rate must be 1 or more\n${USAGE}`);
  return {
    url: url.href,
    origin: url.origin,
    token,
    out: path.resolve(values.out),
    rounds,
    chromium: values.chromium,
    pollRate,
    checkPad: values['check-pad'],
    reconnect: values.reconnect,
  };
}

async function isExecutable(file) {
  try {
    await access(file, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

async function findChromium(given) {
  if (given) {
    if (await isExecutable(given)) return given;
    throw new Failure(`--chromium ${given} is not an executable file`);
  }
  const dirs = (process.env.PATH ?? '').split(path.delimiter).filter(Boolean);
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of dirs) {
      const candidate = path.join(dir, name);
      if (await isExecutable(candidate)) return candidate;
    }
  }
  throw new Failure('no chromium or chromium-browser on PATH: install Debian\'s chromium or pass --chromium');
}

async function launchBrowser(executablePath) {
  const profileDir = await mkdtemp(path.join(tmpdir(), 'velmora-remote-'));
  const args = [...CHROMIUM_ARGS];
  // Chromium's sandbox will not start as root; for anyone else it stays on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  try {
    // headless is passed among the arguments, so the mode is exactly the one named there.
    const browser = await puppeteer.launch({
      executablePath,
      headless: false,
      args,
      userDataDir: profileDir,
      defaultViewport: PHONE,
    });
    return { browser, profileDir };
  } catch (error) {
    await rm(profileDir, { recursive: true, force: true });
    throw new Failure(`${executablePath} did not start: ${error.message}`);
  }
}

// ---- what is expected of a state ---------------------------------------------------------

// An expectation is a list of [field, value]; "destination" is the song a tap asked for, armed
// for the bar line or already active. Kept free of outside names: its source also runs in the page.
function matches(state, expected) {
  return expected.every(([field, value]) => {
    const actual = field === 'destination' ? (state.armed >= 0 ? state.armed : state.active) : state[field];
    return actual === value;
  });
}

function describe(expected) {
  return expected.map(([field, value]) => `${field} ${JSON.stringify(value)}`).join(' and ');
}

// ---- the program, seen through GET /api/state --------------------------------------------

// Requests spent no faster than `perSecond`, with a burst of twice that, the way the server
// counts them.
function requestBudget(perSecond) {
  const burst = 2 * perSecond;
  let tokens = burst;
  let updated = performance.now();
  const refill = () => {
    const now = performance.now();
    tokens = Math.min(burst, tokens + ((now - updated) * perSecond) / 1000);
    updated = now;
  };
  const waitFor = async (count) => {
    refill();
    if (tokens < count) await sleep(((count - tokens) * 1000) / perSecond);
    refill();
  };
  return {
    take: async () => {
      await waitFor(1);
      tokens -= 1;
    },
    reserve: (count) => waitFor(Math.min(count, burst)),
  };
}

function stateClient(options) {
  const url = new URL('/api/state', options.origin);
  const headers = { Authorization: `Bearer ${options.token}` };
  const budget = requestBudget(options.pollRate);
  let rateLimited = 0;

  async function fetchState() {
    await budget.take();
    const reply = await fetch(url, { headers, cache: 'no-store' });
    if (reply.status === 429) {
      rateLimited += 1;
      await reply.body?.cancel();
      return null;
    }
    if (reply.status === 403) throw new Failure('GET /api/state refused the token (403)');
    if (!reply.ok) throw new Failure(`GET /api/state answered ${reply.status}`);
    return reply.json();
  }

  // Resolves with the first state that satisfies `predicate` and the moment it was seen.
  async function waitUntil(predicate, timeoutMs, what, everyMs = POLL_MS) {
    const deadline = performance.now() + timeoutMs;
    do {
      const state = await fetchState();
      if (state && predicate(state)) return { state, at: wallClock() };
      await sleep(everyMs);
    } while (performance.now() < deadline);
    throw new Failure(`GET /api/state did not show ${what} within ${timeoutMs} ms`);
  }

  return {
    waitUntil,
    expect: (expected, timeoutMs = WAIT_MS) =>
      waitUntil((state) => matches(state, expected), timeoutMs, describe(expected)),
    state: async () => (await waitUntil(() => true, WAIT_MS, 'any state')).state,
    reserve: budget.reserve,
    rateLimited: () => rateLimited,
  };
}

// ---- the page ------------------------------------------------------------------------------

// Collects what must never happen on the page: script errors, the token in any address or
// Referer after the one the QR code opened, a socket that does not start with the token, and
// commands posted while the socket was there to carry them.
async function watchPage(page, token) {
  const watch = { problems: [], socketsOpened: 0, socketsClosed: 0, commandPosts: 0 };
  const hide = (text) => text.split(token).join('<token>');
  let documents = 0;
  page.on('pageerror', (error) => watch.problems.push(`page error: ${error.message}`));
  page.on('request', (request) => {
    const entry = request.isNavigationRequest() && documents++ === 0;
    const referer = Object.entries(request.headers()).find(([name]) => name.toLowerCase() === 'referer');
    if (!entry && request.url().includes(token)) watch.problems.push(`token in the address ${hide(request.url())}`);
    if (referer && referer[1].includes(token)) watch.problems.push(`token in the Referer of ${hide(request.url())}`);
    if (request.method() === 'POST' && new URL(request.url()).pathname === '/api/command') watch.commandPosts += 1;
  });

  const session = await page.createCDPSession();
  await session.send('Network.enable');
  const firstFrameSeen = new Set();
  session.on('Network.webSocketCreated', ({ url }) => {
    watch.socketsOpened += 1;
    if (url.includes(token)) watch.problems.push('token in the socket address');
  });
  session.on('Network.webSocketClosed', () => { watch.socketsClosed += 1; });
  session.on('Network.webSocketFrameSent', ({ requestId, response }) => {
    if (firstFrameSeen.has(requestId)) return;
    firstFrameSeen.add(requestId);
    let message = null;
    try {
      message = JSON.parse(response.payloadData);
    } catch {
      // reported below
    }
    if (!message || message.token !== token || Object.keys(message).length !== 1) {
      watch.problems.push('the first message on a socket was not {"token": ...}');
    }
  });
  return watch;
}

function checkWatch(watch) {
  const problems = [...watch.problems];
  if (watch.socketsClosed === 0 && watch.commandPosts > 0) {
    problems.push(`${watch.commandPosts} command(s) went by POST while the socket stayed open`);
  }
  if (problems.length > 0) throw new Failure(problems.join('; '));
}

async function openRemote(browser, options) {
  const page = await browser.newPage();
  page.setDefaultTimeout(WAIT_MS);
  const watch = await watchPage(page, options.token);
  await page.goto(options.url, { waitUntil: 'domcontentloaded' });
  try {
    await waitOnPage(page, 'the connection online', () => page.waitForSelector('#connection.online'));
    await waitOnPage(page, 'a first state', () =>
      page.waitForFunction(() => Number(document.body.dataset.stateVersion) > 0 && window.velmoraState));
  } catch (error) {
    const banner = await page.$eval('#banner', (b) => (b.hidden ? '' : b.textContent)).catch(() => '');
    throw banner ? new Failure(`${error.message}; the page says "${banner}"`) : error;
  }
  await installProbes(page);
  return { page, watch };
}

// Stamps, on the page's own clock, each touch on the screen and each state the page draws.
async function installProbes(page) {
  await page.evaluate(`window.velmoraMatches = ${matches.toString()};`);
  await page.evaluate(() => {
    const probe = { taps: [], states: [] };
    const now = () => performance.timeOrigin + performance.now();
    document.addEventListener('pointerdown', () => probe.taps.push(now()), true);
    new MutationObserver(() => {
      const state = window.velmoraState;
      probe.states.push({
        version: Number(document.body.dataset.stateVersion),
        at: now(),
        active: state.active,
        armed: state.armed,
        running: state.running,
        padKey: state.padKey,
      });
    }).observe(document.body, { attributes: true, attributeFilter: ['data-state-version'] });
    window.velmoraProbe = probe;
  });
}

async function waitOnPage(page, what, wait) {
  try {
    return await wait();
  } catch (error) {
    if (error.name !== 'TimeoutError') throw error;
    throw new Failure(`the page did not show ${what} within ${WAIT_MS} ms`);
  }
}

// The first drawn state that satisfies `expected` after state number `version`.
async function drawnAfter(page, version, expected) {
  const handle = await waitOnPage(page, describe(expected), () =>
    page.waitForFunction(
      (after, wanted) =>
        window.velmoraProbe.states.find((record) => record.version > after && window.velmoraMatches(record, wanted)),
      { timeout: WAIT_MS, polling: 5 },
      version,
      expected,
    ));
  return handle.jsonValue();
}

async function pageShows(page, expected) {
  await waitOnPage(page, describe(expected), () =>
    page.waitForFunction((wanted) => window.velmoraMatches(window.velmoraState, wanted), { polling: 5 }, expected));
}

async function tapOn(page, selector) {
  try {
    await page.tap(selector);
  } catch (error) {
    throw new Failure(`could not tap ${selector}: ${error.message}`);
  }
}

// ---- what the page draws -----------------------------------------------------------------

async function checkFirstDrawing(page, state) {
  const drawn = await page.evaluate(() => ({
    song: document.querySelector('#song-name').textContent,
    titles: Array.from(document.querySelectorAll('.song-row .song-title'), (title) => title.textContent),
    keys: Array.from(document.querySelectorAll('.pad-key'), (key) => [key.dataset.key, key.textContent]),
    lamps: document.querySelectorAll('.beat-lamp').length,
  }));
  const wanted = {
    song: state.songs[state.active]?.name ?? '—',
    titles: state.songs.map((song) => song.name),
    keys: state.keys.map((key) => [key.id, key.name]),
    lamps: state.beatsPerBar,
  };
  for (const field of Object.keys(wanted)) {
    if (JSON.stringify(drawn[field]) !== JSON.stringify(wanted[field])) {
      throw new Failure(`the page draws ${field} ${JSON.stringify(drawn[field])}, the program has ${JSON.stringify(wanted[field])}`);
    }
  }
}

async function expectDrawn(page, what, check, ...args) {
  await waitOnPage(page, what, () => page.waitForFunction(check, { polling: 5 }, ...args));
}

// ---- timed rounds ----------------------------------------------------------------------------

// A step taken while a song waits for the bar line would race that bar line: let it come in.
// Nothing is timed here, so the polls are spaced to leave the budget for the round.
async function withoutArmedSong(api, state) {
  if (state.armed < 0) return state;
  const barMs = (60000 / state.tempo) * state.beatsPerBar;
  return (await api.waitUntil((s) => s.armed < 0, barMs + WAIT_MS, 'the armed song coming in', 100)).state;
}

// Rounds go select a row, step, start or stop the click; each asks for a change that must show.
function planRound(round, state) {
  const count = state.songs.length;
  if (round % 3 === 0) {
    let index = round % count;
    if (index === (state.armed >= 0 ? state.armed : state.active)) index = (index + 1) % count;
    return { action: `select ${index}`, selector: `.song-row[data-index="${index}"]`, expected: [['destination', index]] };
  }
  if (round % 3 === 1) {
    // The last song has no next one: step back from it instead.
    const back = state.active >= count - 1;
    return {
      action: back ? 'previous' : 'next',
      selector: back ? '#previous' : '#next',
      expected: [['destination', state.active + (back ? -1 : 1)]],
    };
  }
  return { action: state.running ? 'stop' : 'start', selector: '#click-toggle', expected: [['running', !state.running]] };
}

async function measureRound(remote, api, round) {
  const before = await withoutArmedSong(api, await api.state());
  // Nothing changes meanwhile: no song is armed, and beats are not part of the state.
  await api.reserve(ROUND_POLLS);
  const plan = planRound(round, before);
  const mark = await remote.page.evaluate(() => ({
    version: Number(document.body.dataset.stateVersion),
    taps: window.velmoraProbe.taps.length,
  }));
  await tapOn(remote.page, plan.selector);
  const [program, drawn] = await Promise.allSettled([
    api.expect(plan.expected),
    drawnAfter(remote.page, mark.version, plan.expected),
  ]);
  // The program first: a change it never made explains a page that never drew it.
  for (const outcome of [program, drawn]) {
    if (outcome.status === 'rejected') throw new Failure(`round ${round}, ${plan.action}: ${outcome.reason.message}`);
  }
  const tapAt = await remote.page.evaluate((index) => window.velmoraProbe.taps[index], mark.taps);
  if (tapAt === undefined) throw new Failure(`the tap on ${plan.selector} reached the page as no pointerdown`);
  return {
    round,
    action: plan.action,
    tapToProgramMs: roundMs(program.value.at - tapAt),
    tapToPageMs: roundMs(drawn.value.at - tapAt),
  };
}

function roundMs(ms) {
  return Math.round(ms * 1000) / 1000;
}

function summarize(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { count: sorted.length, medianMs: roundMs(median), worstMs: roundMs(sorted[sorted.length - 1]) };
}

function printSummary(label, summary) {
  console.log(`${label} over ${summary.count}: median ${summary.medianMs.toFixed(1)} ms, worst ${summary.worstMs.toFixed(1)} ms`);
}

async function measureRounds(remote, api, rounds) {
  const results = [];
  for (let round = 0; round < rounds; round += 1) {
    results.push(await measureRound(remote, api, round));
    await sleep(ROUND_GAP_MS);
  }
  return results;
}

// ---- the stage path ----------------------------------------------------------------------------

// Taps, then waits for the program and the page to agree on the outcome.
async function tapAndConfirm(remote, api, selector, expected) {
  await tapOn(remote.page, selector);
  try {
    await api.expect(expected);
    await pageShows(remote.page, expected);
  } catch (error) {
    throw error instanceof Failure ? new Failure(`after a tap on ${selector}: ${error.message}`) : error;
  }
}

async function checkStagePath(remote, api, options) {
  const { page } = remote;
  const start = await api.state();
  // Stopped, a chosen song comes in at once instead of waiting for a bar line.
  if (start.running) await tapAndConfirm(remote, api, '#click-toggle', [['running', false]]);

  await tapAndConfirm(remote, api, '.song-row[data-index="0"]', [['active', 0]]);
  await tapAndConfirm(remote, api, '#next', [['active', 1]]);
  await expectDrawn(page, 'song 1 as the active one', (name) =>
    document.querySelector('#song-name').textContent === name &&
    document.querySelector('.song-row[data-index="1"]').classList.contains('active') &&
    !document.querySelector('.song-row[data-index="0"]').classList.contains('active'), start.songs[1].name);

  await tapAndConfirm(remote, api, '#click-toggle', [['running', true]]);
  await expectDrawn(page, 'PARAR on the click button', () =>
    document.querySelector('#click-toggle').textContent.trim() === 'PARAR');
  await expectDrawn(page, 'a lit beat lamp', () => document.querySelector('.beat-lamp.lit') !== null);

  if (options.checkPad) await checkPadKey(remote, api);
  await page.screenshot({ path: path.join(options.out, 'remote_phone_playing.png'), fullPage: true });

  await tapAndConfirm(remote, api, '#stop-all', [['running', false], ['padKey', null]]);
  await expectDrawn(page, 'every lamp and key dark after PARAR TUDO', () =>
    !document.querySelector('.beat-lamp.lit, .pad-key.lit') &&
    document.querySelector('#click-toggle').textContent.trim() === 'INICIAR');
}

async function checkPadKey(remote, api) {
  const state = await api.state();
  const key = state.keys.find((k) => k.id !== state.padKey);
  await tapAndConfirm(remote, api, `.pad-key[data-key="${key.id}"]`, [['padKey', key.id]]);
  await expectDrawn(remote.page, `the ${key.name} key alone lit`, (id) => {
    const lit = Array.from(document.querySelectorAll('.pad-key.lit'), (button) => button.dataset.key);
    return lit.length === 1 && lit[0] === id;
  }, key.id);
}

// ---- the run -----------------------------------------------------------------------------------

async function run(browser, options) {
  const api = stateClient(options);
  const remote = await openRemote(browser, options);
  const first = await api.state();
  if (first.songs.length < 2) throw new Failure(`the setlist needs two songs or more, it has ${first.songs.length}`);
  await checkFirstDrawing(remote.page, first);
  await remote.page.screenshot({ path: path.join(options.out, 'remote_phone.png'), fullPage: true });

  const rounds = await measureRounds(remote, api, options.rounds);
  const summary = {
    tapToProgramState: summarize(rounds.map((r) => r.tapToProgramMs)),
    tapToPageUpdate: summarize(rounds.map((r) => r.tapToPageMs)),
  };
  printSummary('tap to program state', summary.tapToProgramState);
  printSummary('tap to page update', summary.tapToPageUpdate);
  if (api.rateLimited() > 0) {
    console.log(`warning: ${api.rateLimited()} polls were refused (429): the program-state times are coarser than ${POLL_MS} ms`);
  }
  await writeFile(path.join(options.out, 'remote_timings.json'), `${JSON.stringify({
    page: options.origin,
    browser: await browser.version(),
    pollMs: POLL_MS,
    pollRate: options.pollRate,
    rateLimitedPolls: api.rateLimited(),
    socketsOpened: remote.watch.socketsOpened,
    summary,
    rounds,
  }, null, 2)}\n`);

  await checkStagePath(remote, api, options);
  if (options.reconnect) await checkReconnect(remote, api);
  checkWatch(remote.watch);
}

// The server goes away and comes back: the page says so, reconnects by itself and drives the
// program again, with no reload and no help.
async function checkReconnect(remote, api) {
  const { page } = remote;
  console.log('reconnect: drop it now');
  await waitOnPage(page, 'the connection lost', () =>
    page.waitForSelector('#connection.offline', { timeout: 30000 }));
  await expectDrawn(page, 'the reconnecting banner', () =>
    document.querySelector('#banner').classList.contains('reconnecting'));
  const lost = wallClock();
  console.log('reconnect: offline seen');
  await waitOnPage(page, 'the connection back', () =>
    page.waitForSelector('#connection.online', { timeout: 30000 }));
  console.log(`reconnect: back by itself ${(wallClock() - lost).toFixed(0)} ms after it was lost`);
  await tapAndConfirm(remote, api, '.song-row[data-index="0"]', [['active', 0]]);
}

async function main() {
  const options = readOptions(process.argv.slice(2));
  await mkdir(options.out, { recursive: true });
  const executable = await findChromium(options.chromium);
  const { browser, profileDir } = await launchBrowser(executable);
  try {
    await run(browser, options);
  } finally {
    await browser.close().catch(() => {});
    await rm(profileDir, { recursive: true, force: true });
  }
}

main().then(
  () => console.log('remote_browser: all checks held'),
  (error) => {
    console.error(`remote_browser: FAILED: ${error instanceof Failure ? error.message : error.stack}`);
    process.exitCode = error instanceof UsageError ? 2 : 1;
  },
);
