// bench/web.sh's measurement: node bench/web_page.mjs PAGE-DIR STORY RUNS
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const harness = await import(path.join(here, '../tests/browser/harness.mjs'));
// puppeteer-core as npm ci installed it for the browser test.
const fromTests = createRequire(path.join(here, '../tests/browser/package.json'));
const puppeteer = fromTests('puppeteer-core');

const [pageDir, story, runsText] = process.argv.slice(2);
const runs = Number(runsText);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const chromium = harness.findChromium();
if (!chromium) {
    console.error('no chromium on PATH (Debian package chromium)');
    process.exit(1);
}
const { server, url } = await harness.serve(pageDir);
const { browser } = await harness.launch(puppeteer, chromium);
const opened = [];
const ran = [];
let lines = 0;
try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 720 });
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.ready === 'yes');
    // The disassembly view is chosen first: each file taken afterwards opens in it.
    await page.$eval('#tabs button[data-view="disassembly"]', (b) => b.click());
    // One opening to compile the program in the worker, not counted.
    for (let i = 0; i <= runs; i++) {
        // The same file each time, taken as new: nothing of the last opening is reused.
        await harness.openFile(page, story);
        await page.waitForFunction(() => document.body.dataset.openMs !== undefined, { timeout: 60000, polling: 'raf' });
        const measured = await page.evaluate(() => ({
            open: Number(document.body.dataset.openMs),
            ran: parseInt(document.getElementById('timing').textContent, 10),
            lines: document.querySelector('#lines .spacer').offsetHeight / 16,
        }));
        if (i > 0) {
            opened.push(measured.open);
            ran.push(measured.ran);
        }
        lines = measured.lines;
        // A different file in between, so that the next upload is a change.
        await page.$eval('#file', (input) => { input.value = ''; });
    }
} finally {
    await browser.close();
    server.close();
}

const native = [];
const zdisasm = path.join(here, '../build/zdisasm/zdisasm');
for (let i = 0; i < runs; i++) {
    const started = process.hrtime.bigint();
    const run = spawnSync(zdisasm, [story], { maxBuffer: 1 << 28 });
    if (run.status === null)
        break;
    native.push(Number(process.hrtime.bigint() - started) / 1e6);
}

console.log('story: ' + path.basename(story) + ', ' + lines + ' lines of listing, ' + runs + ' runs (median)');
console.log('page opens the disassembly: ' + median(opened) + ' ms (from ' + Math.min(...opened) + ' to ' + Math.max(...opened) + ')');
console.log('of which zdisasm in the worker: ' + median(ran) + ' ms');
if (native.length)
    console.log('native zdisasm (build/zdisasm/zdisasm), for comparison: ' + median(native).toFixed(1) + ' ms');
