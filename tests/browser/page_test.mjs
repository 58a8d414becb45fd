// The inspector page in headless chromium, against the programs built for this machine.
//   node page_test.mjs --page DIR --bin DIR --fixtures MAKE_FIXTURE --work DIR
//        [--inform6 PATH] [--pictures DIR] [--screenshots DIR]
// --bin holds the native zreport, zdisasm and bootcopy (their folders under it, as in a build
// tree). Prints "BROWSER-SKIP: ..." and ends with status 0 when something it needs is absent.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, findChromium, launch, waitShown, openFile } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '../..');

// --name value, or --name=value (which keeps an empty value).
function option(name, fallback = null) {
    const joined = process.argv.find((a) => a.startsWith('--' + name + '='));
    if (joined !== undefined)
        return joined.slice(name.length + 3);
    const at = process.argv.indexOf('--' + name);
    return at > 0 ? process.argv[at + 1] : fallback;
}

function skip(reason) {
    console.log('BROWSER-SKIP: ' + reason);
    process.exit(0);
}

const pageDir = option('page');
const binDir = path.resolve(option('bin', '.'));
const makeFixture = path.resolve(option('fixtures', 'make_fixture'));
const work = path.resolve(option('work', 'browser-scratch'));
const inform6 = option('inform6', '/usr/bin/inform6');
// The folder of real picture files (ZTOOLS_PICTURES_DIR): some of its files where present.
const picturesDir = option('pictures', '');
const screenshots = option('screenshots');

if (!pageDir || !fs.existsSync(path.join(pageDir, 'index.html')) || !fs.existsSync(path.join(pageDir, 'zdisasm.wasm')))
    skip('the page is not built (emscripten, Debian package emscripten, is needed): ' + pageDir);
const chromium = findChromium();
if (!chromium)
    skip('no chromium on PATH (Debian package chromium)');
let puppeteer;
try {
    puppeteer = (await import('puppeteer-core')).default;
} catch {
    skip('puppeteer-core is not installed: run npm ci in tests/browser');
}

const program = (name) => path.join(binDir, name, name);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

// Runs a native program in folder: {stdout, stderr, status} as bytes and number.
function native(name, args, folder, input = '') {
    // argv0: the messages name the program as the page's do, by its name alone.
    const run = spawnSync(program(name), args, { cwd: folder, input, maxBuffer: 1 << 28, argv0: name });
    return { stdout: run.stdout, stderr: run.stderr, status: run.status };
}

function linesOf(bytes) {
    const lines = Buffer.from(bytes).toString('utf8').split('\n');
    if (lines.length > 1 && lines[lines.length - 1] === '')
        lines.pop();
    return lines;
}

// What the page shows for a run's standard error and status.
function messageOf(run) {
    const text = Buffer.from(run.stderr).toString('utf8').replace(/^\n+/, '').replace(/\n+$/, '');
    return run.status === 0 ? text : text + (text ? '\n' : '') + '(exit status ' + run.status + ')';
}

const failures = [];
function check(condition, what) {
    console.log((condition ? 'ok    ' : 'FAILED ') + what);
    if (!condition)
        failures.push(what);
}

// Every line of the line view, scrolled through from top to bottom.
async function viewLines(page) {
    return page.evaluate(async () => {
        const viewport = document.getElementById('lines');
        const found = [];
        viewport.scrollTop = 0;
        for (;;) {
            await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
            for (const line of viewport.querySelectorAll('.line'))
                found[Number(line.dataset.line)] = line.textContent;
            // The view keeps 60 lines of 16 pixels beyond the ones in sight.
            const before = viewport.scrollTop;
            viewport.scrollTop = before + viewport.clientHeight + 50 * 16;
            if (viewport.scrollTop === before)
                break;
        }
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        for (const line of viewport.querySelectorAll('.line'))
            found[Number(line.dataset.line)] = line.textContent;
        return Array.from(found, (text) => text ?? null);
    });
}

// Scrolls the line view, and waits until it has drawn the lines now in sight (a click on a
// line drawn before would land on an element the view has since replaced).
async function scrollLines(page, top) {
    await page.evaluate(async (to) => {
        document.getElementById('lines').scrollTop = to;
        for (let i = 0; i < 3; i++)
            await new Promise((r) => requestAnimationFrame(r));
    }, top);
}

// Clicks selector and gives the bytes of the file it downloads as name, or null (with the
// reason printed) when that download has not finished within timeout. Each download goes to a
// folder of its own, so no file of an earlier one (of the same name: pix001.gif of every picture
// file) can be taken for it, nor can chromium name it "name (1)" after one. The file counts as
// written only when chromium reports the download completed, its folder holds that one file and
// no .crdownload, and the file has the size chromium received: a loaded machine may show any of
// these well before the others.
let downloadCount = 0;
async function downloaded(page, selector, name, timeout = 60000) {
    const folder = path.join(work, 'download-' + String(++downloadCount).padStart(2, '0'));
    fs.mkdirSync(folder);
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
    let begun = null;
    let ended = null;
    const onBegin = (event) => { begun ??= event; };
    const onProgress = (event) => {
        if (begun && event.guid === begun.guid && event.state !== 'inProgress')
            ended = event;
    };
    cdp.on('Browser.downloadWillBegin', onBegin);
    cdp.on('Browser.downloadProgress', onProgress);
    const file = path.join(folder, name);
    const written = () => {
        const names = fs.readdirSync(folder);
        return ended?.state === 'completed' && names.length === 1 && names[0] === name &&
            fs.statSync(file).size === ended.receivedBytes;
    };
    try {
        await page.click(selector);
        const start = Date.now();
        while (!written()) {
            if (ended?.state === 'canceled' || Date.now() - start > timeout) {
                console.log('       download of ' + name + ' (click on ' + selector + ') ' +
                    (ended?.state === 'canceled' ? 'canceled by chromium' : 'not finished after ' + timeout / 1000 + ' s') +
                    ': ' + (begun ? 'chromium began ' + JSON.stringify(begun.suggestedFilename) + ', state ' +
                        (ended ? ended.state + ' at ' + ended.receivedBytes + ' bytes' : 'in progress')
                        : 'no download began') + '; its folder holds ' + JSON.stringify(fs.readdirSync(folder)));
                return null;
            }
            await new Promise((r) => setTimeout(r, 20));
        }
        return fs.readFileSync(file);
    } finally {
        cdp.off('Browser.downloadWillBegin', onBegin);
        cdp.off('Browser.downloadProgress', onProgress);
    }
}

// Debian's python3, whose Pillow is the package python3-pil (another python3 may come first on PATH).
const debianPython = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

// The view as docs/web-NAME.png shows it: reduced to a palette of 64 colours with Pillow,
// where it is installed, which keeps each picture of text near a tenth of its size.
async function screenshot(page, name) {
    if (!screenshots)
        return;
    fs.mkdirSync(screenshots, { recursive: true });
    const file = path.join(screenshots, 'web-' + name + '.png');
    await page.screenshot({ path: file });
    spawnSync(debianPython, ['-c', 'import sys; from PIL import Image; ' +
        'Image.open(sys.argv[1]).convert("RGB").quantize(64).save(sys.argv[1], optimize=True)', file]);
}

async function showTab(page, view) {
    await page.click('#tabs button[data-view="' + view + '"]');
    await waitShown(page, view);
}

const { server, url } = await serve(pageDir);
// The page's session with chromium, through which downloaded() directs and follows downloads.
let cdp;
const { browser, profile } = await launch(puppeteer, chromium);
let page;
try {
    page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 720 });
    cdp = await page.createCDPSession();
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(String(error)));
    page.on('dialog', async (dialog) => { pageErrors.push('dialog: ' + dialog.message()); await dialog.dismiss(); });
    // Everything the page loads comes from its own folder.
    const foreign = [];
    page.on('request', (request) => {
        if (!request.url().startsWith(url) && !request.url().startsWith('blob:') && !request.url().startsWith('data:'))
            foreign.push(request.url());
    });
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.ready === 'yes');

    // ---- The sample story: header and listing as the native programs print them ----
    const samples = path.join(source, 'samples');
    await openFile(page, path.join(samples, 'lantern.z5'));
    await waitShown(page, 'header');
    const header = native('zreport', ['-i', 'lantern.z5'], samples);
    check((await viewLines(page)).join('\n') === linesOf(header.stdout).join('\n'),
        'lantern.z5: the header view shows zreport -i line for line');
    const headerFile = await downloaded(page, '#download', 'lantern-header.txt');
    check(headerFile && Buffer.compare(headerFile, header.stdout) === 0,
        'lantern.z5: the header download is zreport -i\'s output byte for byte');
    await screenshot(page, 'header');

    for (const [view, flag] of [['map', '-m'], ['abbreviations', '-a'], ['objects', '-o'], ['grammar', '-g'], ['dictionary', '-d']]) {
        await showTab(page, view);
        const expected = native('zreport', [flag, 'lantern.z5'], samples);
        check((await viewLines(page)).join('\n') === linesOf(expected.stdout).join('\n'),
            'lantern.z5: the ' + view + ' view shows zreport ' + flag);
        await screenshot(page, view);
    }

    await showTab(page, 'tree');
    const tree = await page.evaluate(() => ({
        top: [...document.querySelectorAll('#tree .tree > details > summary')].map((s) => s.textContent),
        compass: [...document.querySelectorAll('#tree summary')].find((s) => s.textContent.includes('"compass"'))
            ?.parentElement.querySelectorAll(':scope > details').length,
    }));
    const treeText = linesOf(native('zreport', ['-t', 'lantern.z5'], samples).stdout);
    const topLevel = treeText.filter((l) => l.startsWith('['));
    const underCompass = treeText.slice(treeText.findIndex((l) => l.includes('"compass"')) + 1);
    check(JSON.stringify(tree.top) === JSON.stringify(topLevel),
        'lantern.z5: the object tree\'s top level holds the objects zreport -t gives no parent');
    check(tree.compass === underCompass.findIndex((l) => !l.startsWith(' . ')),
        'lantern.z5: the compass folds its ' + tree.compass + ' directions');
    await page.click('#collapse-all');
    const folded = await page.evaluate(() => [...document.querySelectorAll('#tree details')].every((d) => !d.open));
    check(folded, 'the object tree folds');
    await page.click('#expand-all');
    await screenshot(page, 'tree');

    await showTab(page, 'identity');
    const identity = native('zreport', ['-b', 'lantern.z5'], samples);
    const identityShown = await page.evaluate(() => ({
        message: document.getElementById('message').hidden ? '' : document.getElementById('message').textContent,
    }));
    check((await viewLines(page)).join('\n') === linesOf(identity.stdout).join('\n') &&
        identityShown.message === messageOf(identity),
    'lantern.z5: the identity view shows zreport -b (or its message, where -b is not known)');
    await screenshot(page, 'identity');

    await showTab(page, 'check');
    const checked = native('check', ['lantern.z5'], samples);
    check((await viewLines(page)).join('\n') === linesOf(checked.stdout).join('\n') &&
        (await page.$eval('#verdict', (v) => v.textContent)) === (/^Checksum OK/m.test(checked.stdout) ? 'The checksum matches.' : 'The checksum does not match.'),
    'lantern.z5: the check view shows check\'s verdict');
    const checkFolder = fs.mkdtempSync(path.join(work, 'check-'));
    fs.copyFileSync(path.join(samples, 'lantern.z5'), path.join(checkFolder, 'lantern.z5'));
    native('check', ['lantern.z5', 'checked-lantern.z5'], checkFolder);
    const checkedCopy = await downloaded(page, '#download-copy', 'checked-lantern.z5');
    check(checkedCopy && Buffer.compare(checkedCopy, fs.readFileSync(path.join(checkFolder, 'checked-lantern.z5'))) === 0,
        'lantern.z5: check\'s copy downloads as check wrote it');
    await screenshot(page, 'check');

    await showTab(page, 'disassembly');
    const listing = native('zdisasm', ['lantern.z5'], samples);
    const listingLines = await viewLines(page);
    check(listingLines.join('\n') === linesOf(listing.stdout).join('\n'),
        'lantern.z5: the disassembly view shows zdisasm\'s ' + listingLines.length + ' lines');
    const listingFile = await downloaded(page, '#download', 'lantern.txt');
    check(listingFile && Buffer.compare(listingFile, listing.stdout) === 0,
        'lantern.z5: the disassembly download is zdisasm\'s output byte for byte');

    // A routine operand lands on its routine, a label on its line, and Back returns.
    const marked = () => page.evaluate(() => {
        const line = document.querySelector('#lines .line.marked');
        if (!line)
            return null;
        const viewport = document.getElementById('lines').getBoundingClientRect();
        const box = line.getBoundingClientRect();
        return { text: line.textContent, visible: box.top >= viewport.top && box.bottom <= viewport.bottom };
    });
    await scrollLines(page, 0);
    await page.waitForSelector('#lines a.jump');
    const routineLink = await page.evaluateHandle(() =>
        [...document.querySelectorAll('#lines a.jump')].find((a) => /^R\d{4}$/.test(a.textContent) &&
            a.closest('.line').textContent.trimStart().startsWith('CALL')));
    const routineName = await routineLink.evaluate((a) => a.textContent);
    await routineLink.click();
    let landed = await marked();
    check(landed && landed.visible && landed.text.startsWith('Routine ' + routineName + ','),
        'a link to ' + routineName + ' lands on its routine header');
    await screenshot(page, 'disassembly');
    await page.click('#back');
    const backAt = await page.evaluate(() => document.getElementById('lines').scrollTop);
    check(backAt === 0 && (await marked()) === null, 'Back returns to where the link was');

    const labelLine = linesOf(listing.stdout).findIndex((l) => /JZ\s.*\bL\d{4}$/.test(l));
    await scrollLines(page, labelLine * 16);
    await page.waitForFunction((i) => document.querySelector('#lines .line[data-line="' + i + '"] a.jump'), {}, labelLine);
    const labelName = await page.$eval('#lines .line[data-line="' + labelLine + '"] a.jump:last-child', (a) => a.textContent);
    await page.click('#lines .line[data-line="' + labelLine + '"] a.jump:last-child');
    landed = await marked();
    check(landed && landed.visible && landed.text.startsWith(labelName + ':'), 'a link to label ' + labelName + ' lands on its line');

    // The search box finds a line, and the options reach the program.
    await page.type('#search', 'Routine R0010');
    await page.keyboard.press('Enter');
    landed = await marked();
    check(landed && landed.text.startsWith('Routine R0010'), 'the search shows the line that holds the text');
    await page.click('#search', { clickCount: 3 });
    await page.keyboard.press('Backspace');
    await page.click('#opt-inform');
    await waitShown(page, 'disassembly');
    const inform = native('zdisasm', ['-a', 'lantern.z5'], samples);
    check((await viewLines(page)).join('\n') === linesOf(inform.stdout).join('\n'), 'the Inform syntax box gives zdisasm -a');
    await page.click('#opt-hex');
    await page.type('#opt-width', '60');
    await page.keyboard.press('Tab');
    await waitShown(page, 'disassembly');
    const hexListing = native('zdisasm', ['-a', '-d', '-w', '60', 'lantern.z5'], samples);
    check((await viewLines(page)).join('\n') === linesOf(hexListing.stdout).join('\n'), 'the hex box and the width give zdisasm -a -d -w 60');
    await page.click('#opt-inform');
    await page.click('#opt-hex');
    await page.click('#opt-width', { clickCount: 3 });
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Tab');
    await waitShown(page, 'disassembly');

    // A running job shows that it is working, and Stop ends it.
    fs.copyFileSync(path.join(samples, 'lantern.z5'), path.join(work, 'lantern.z5'));
    const stopped = page.evaluate(() => new Promise((resolve) => {
        const busy = document.getElementById('busy');
        const watch = new MutationObserver(() => {
            if (!busy.hidden) {
                watch.disconnect();
                const working = busy.textContent;
                document.getElementById('cancel').click();
                resolve(working);
            }
        });
        watch.observe(busy, { attributes: true });
    }));
    await openFile(page, path.join(work, 'lantern.z5'));
    const working = await stopped;
    await page.waitForFunction(() => document.getElementById('busy').hidden && !document.getElementById('message').hidden);
    check(working.includes('Working: zdisasm lantern.z5') &&
        (await page.$eval('#message', (m) => m.textContent)) === 'Stopped.', 'a running job shows it is working, and Stop ends it');
    await showTab(page, 'disassembly');

    // A symbol file as the second file reaches both programs as -u.
    const symbols = path.join(work, 'lantern.sym');
    fs.writeFileSync(symbols, 'a 1 glowing\ng 0 location\n');
    await openFile(page, symbols, '#names-file');
    await waitShown(page, 'disassembly');
    const named = native('zdisasm', ['-u', 'lantern.sym', 'lantern.z5'], work);
    check((await viewLines(page)).join('\n') === linesOf(named.stdout).join('\n'), 'a symbol file gives zdisasm -u');
    await showTab(page, 'objects');
    const namedObjects = native('zreport', ['-o', '-u', 'lantern.sym', 'lantern.z5'], work);
    check((await viewLines(page)).join('\n') === linesOf(namedObjects.stdout).join('\n'), 'a symbol file gives zreport -o -u');
    await page.click('#names-clear');
    await waitShown(page, 'objects');

    // ---- A Blorb: the story inside it, through the same views ----
    // FORM, its length, IFRS; a resource index of one entry (Exec 0 at the ZCOD chunk); the
    // story as the ZCOD chunk, padded to an even length.
    const storyBytes = fs.readFileSync(path.join(samples, 'lantern.z5'));
    const chunk = (type, data) => {
        const head = Buffer.alloc(8);
        head.write(type, 0, 'latin1');
        head.writeUInt32BE(data.length, 4);
        return Buffer.concat([head, data, Buffer.alloc(data.length % 2)]);
    };
    const index = Buffer.alloc(16);
    index.writeUInt32BE(1, 0);
    index.write('Exec', 4, 'latin1');
    index.writeUInt32BE(0, 8);
    index.writeUInt32BE(12 + 8 + 16, 12);
    const body = Buffer.concat([Buffer.from('IFRS', 'latin1'), chunk('RIdx', index), chunk('ZCOD', storyBytes)]);
    const form = Buffer.alloc(8);
    form.write('FORM', 0, 'latin1');
    form.writeUInt32BE(body.length, 4);
    fs.writeFileSync(path.join(work, 'lantern.zblorb'), Buffer.concat([form, body]));
    await showTab(page, 'header');
    await openFile(page, path.join(work, 'lantern.zblorb'));
    await waitShown(page, 'header');
    check((await page.$eval('#file-info', (i) => i.textContent)).includes('Blorb file'), 'lantern.zblorb is taken for a Blorb');
    for (const [view, program, args] of [['header', 'zreport', ['-i']], ['identity', 'zreport', ['-b']], ['disassembly', 'zdisasm', []]]) {
        if (view !== 'header')
            await showTab(page, view);
        const expected = native(program, [...args, 'lantern.zblorb'], work);
        const shown = (await viewLines(page)).join('\n');
        check(expected.status === 0 && shown === linesOf(expected.stdout).join('\n'),
            'lantern.zblorb: the ' + view + ' view shows ' + [program, ...args].join(' ') + ' on the Blorb');
    }
    await showTab(page, 'identity');
    await screenshot(page, 'blorb');
    await showTab(page, 'header');

    // ---- A file dropped on the page opens as one picked ----
    await page.evaluate((bytes) => {
        document.body.dataset.shown = '';
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.z5'));
        document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [...fs.readFileSync(path.join(samples, 'lantern.z5'))]);
    await waitShown(page, 'header');
    fs.copyFileSync(path.join(samples, 'lantern.z5'), path.join(work, 'dropped.z5'));
    const dropped = native('zreport', ['-i', 'dropped.z5'], work);
    check((await viewLines(page)).join('\n') === linesOf(dropped.stdout).join('\n'), 'a story dropped on the page opens in the header view');

    // ---- A damaged story: the program's message ----
    const damaged = path.join(work, 'damaged.z5');
    fs.writeFileSync(damaged, fs.readFileSync(path.join(samples, 'lantern.z5')).subarray(0, 40));
    await showTab(page, 'header');
    await openFile(page, damaged);
    await waitShown(page, 'header');
    const refused = native('zreport', ['-i', 'damaged.z5'], work);
    const message = await page.$eval('#message', (m) => (m.hidden ? '' : m.textContent));
    check(refused.status !== 0 && message === messageOf(refused),
        'a damaged story shows zreport\'s message: ' + JSON.stringify(message));
    await screenshot(page, 'damaged');

    // ---- Story text that looks like markup stays text ----
    if (fs.existsSync(inform6)) {
        const story = path.join(work, 'markup.z5');
        execFileSync(inform6, ['-v5', '-k', path.join(here, 'markup.inf'), story], { cwd: work });
        await openFile(page, story);
        await waitShown(page, 'header');
        for (const view of ['objects', 'tree', 'disassembly']) {
            await showTab(page, view);
            const seen = await page.evaluate(() => ({
                text: document.getElementById('lines').hidden ? document.getElementById('tree').textContent
                    : [...document.querySelectorAll('#lines .line')].map((l) => l.textContent).join('\n'),
                elements: document.querySelectorAll('#lines img, #lines script, #tree img, #tree script, #lines b, #tree b').length,
            }));
            if (view === 'disassembly') {
                await page.click('#search', { clickCount: 3 });
                await page.type('#search', '<script>');
                await page.keyboard.press('Enter');
                const hit = await marked();
                check(hit && hit.text.includes('<script>window.injected = 1;</script>'),
                    'markup.z5: the listing shows the string with <script> as text');
            } else {
                check(seen.text.includes('<img src=x onerror="window.injected=2">') && seen.text.includes('<b>bold</b>'),
                    'markup.z5: the ' + view + ' view shows the object names as text');
            }
            check(seen.elements === 0, 'markup.z5: the ' + view + ' view made no elements from the story\'s text');
        }
        check(await page.evaluate(() => window.injected === undefined), 'markup.z5: nothing of the story ran');

        // The compiler's debug file as the second file: taken for one (-k) and given to both
        // programs; the page shows what they make of it (or their message, where they lack -k).
        await showTab(page, 'disassembly');
        await openFile(page, path.join(work, 'gameinfo.dbg'), '#names-file');
        await waitShown(page, 'disassembly');
        check(await page.$eval('#names-kind', (k) => k.value) === '-k', 'gameinfo.dbg is taken for a debug file');
        for (const [view, program, args] of [['disassembly', 'zdisasm', []], ['objects', 'zreport', ['-o']]]) {
            if (view !== 'disassembly')
                await showTab(page, view);
            const expected = native(program, [...args, '-k', 'gameinfo.dbg', 'markup.z5'], work);
            const seen = await page.evaluate(() => (document.getElementById('message').hidden ? '' : document.getElementById('message').textContent));
            check((await viewLines(page)).join('\n') === linesOf(expected.stdout).join('\n') && seen === messageOf(expected),
                'markup.z5 with gameinfo.dbg: the ' + view + ' view shows ' + [program, ...args, '-k'].join(' '));
            if (view === 'disassembly') {
                // The routine named from the debug file is still a link to its header.
                await scrollLines(page, 0);
                const call = await page.evaluateHandle(() => [...document.querySelectorAll('#lines a.jump')]
                    .find((a) => a.parentElement.textContent.includes(a.textContent + ' <Main>')));
                await call.click();
                const header = await marked();
                check(header && /^Routine R\d{4} <Main>, /.test(header.text), 'with -k a call of Main still lands on its header: ' + (header && header.text));
            }
        }
        await page.click('#names-clear');
        await waitShown(page, 'objects');
        await page.click('#search', { clickCount: 3 });
        await page.keyboard.press('Backspace');
        await showTab(page, 'header');
    } else {
        console.log('skip   the markup case: no inform6 (Debian package inform6-compiler)');
    }

    // ---- Picture files: every picture at its size ----
    const pictureFiles = [];
    for (const fixture of ['picture_transparent_three_colours', 'picture_255x257']) {
        const made = path.join(work, fixture + '.mg1');
        execFileSync(makeFixture, [fixture, made]);
        pictureFiles.push(made);
    }
    for (const shared of ['numbers.mg1', 'noise320x200.mg1', 'default16.mg1']) {
        if (picturesDir !== '' && fs.existsSync(path.join(picturesDir, shared)))
            pictureFiles.push(path.join(picturesDir, shared));
    }
    for (const file of pictureFiles) {
        const name = path.basename(file);
        const folder = fs.mkdtempSync(path.join(work, 'picconv-'));
        fs.copyFileSync(file, path.join(folder, name));
        const converted = native('picconv', [name], folder);
        const expected = linesOf(converted.stdout).filter((l) => l.startsWith('pic '))
            .map((l) => { const m = /size\s+(\d+) x\s+(\d+)/.exec(l); return { line: l, width: Number(m[1]), height: Number(m[2]) }; });
        await openFile(page, file);
        await waitShown(page, 'pictures');
        await page.waitForFunction(() => [...document.querySelectorAll('#figures img')].every((i) => i.complete));
        const shown = await page.evaluate(() => [...document.querySelectorAll('#figures figure')].map((f) => {
            const actual = f.querySelector('img.actual');
            const enlarged = f.querySelector('img.enlarged');
            return { caption: f.querySelector('figcaption').firstChild.textContent,
                natural: actual && [actual.naturalWidth, actual.naturalHeight],
                shown: actual && [actual.getBoundingClientRect().width, actual.getBoundingClientRect().height],
                enlarged: enlarged && [enlarged.getBoundingClientRect().width, enlarged.getBoundingClientRect().height],
                scale: enlarged && Number(enlarged.dataset.scale) };
        }));
        check(shown.length === expected.length && expected.every((e, i) => shown[i].caption === e.line &&
            shown[i].natural[0] === e.width && shown[i].natural[1] === e.height &&
            shown[i].shown[0] === e.width && shown[i].shown[1] === e.height &&
            shown[i].scale >= 2 && shown[i].enlarged[0] === e.width * shown[i].scale &&
            shown[i].enlarged[1] === e.height * shown[i].scale),
        name + ': ' + expected.length + ' pictures at their sizes and enlarged, each with its report line');
        const gifs = fs.readdirSync(folder).filter((f) => f.endsWith('.gif')).sort();
        const zip = await downloaded(page, '#download-zip', path.basename(name, '.mg1') + '-gifs.zip');
        const unzipped = zip && spawnSync('python3', ['-c',
            'import io, sys, zipfile, json; z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read())); assert z.testzip() is None; ' +
            'print(json.dumps({n: z.read(n).hex() for n in z.namelist()}))'], { input: zip, maxBuffer: 1 << 28 });
        const inZip = unzipped && unzipped.status === 0 ? JSON.parse(unzipped.stdout) : {};
        check(JSON.stringify(Object.keys(inZip).sort()) === JSON.stringify(gifs) &&
            gifs.every((g) => inZip[g] === fs.readFileSync(path.join(folder, g)).toString('hex')),
        name + ': the zip holds picconv\'s ' + gifs.length + ' GIF files byte for byte');
        const firstName = (await page.$eval('#figures figure button', (b) => b.textContent)).replace('Download ', '');
        const firstGif = await downloaded(page, '#figures figure button', firstName);
        check(firstGif && gifs.includes(firstName) && Buffer.compare(firstGif, fs.readFileSync(path.join(folder, firstName))) === 0,
            name + ': ' + firstName + ' downloads as picconv wrote it');
        if (name === (pictureFiles.some((f) => f.endsWith('default16.mg1')) ? 'default16.mg1' : 'picture_255x257.mg1')) {
            await page.evaluate(() => window.scrollTo(0, 0));
            await screenshot(page, 'pictures');
        }
    }

    // A damaged picture file: picconv's message, and the pictures written before it.
    const shortPictures = path.join(work, 'ten_bytes.mg1');
    execFileSync(makeFixture, ['picture_file_of_ten_bytes', shortPictures]);
    const damagedPictures = [shortPictures];
    if (picturesDir !== '' && fs.existsSync(path.join(picturesDir, 'truncated_stream.mg1')))
        damagedPictures.push(path.join(picturesDir, 'truncated_stream.mg1'));
    for (const file of damagedPictures) {
        const name = path.basename(file);
        const folder = fs.mkdtempSync(path.join(work, 'picconv-'));
        fs.copyFileSync(file, path.join(folder, name));
        const converted = native('picconv', [name], folder);
        await openFile(page, file);
        await waitShown(page, 'pictures');
        const seen = await page.evaluate(() => ({
            message: document.getElementById('picture-message').hidden ? '' : document.getElementById('picture-message').textContent,
            images: document.querySelectorAll('#figures img.actual').length,
        }));
        const gifs = fs.readdirSync(folder).filter((f) => f.endsWith('.gif')).length;
        check(converted.status !== 0 && seen.message === messageOf(converted) && seen.images === gifs,
            name + ': picconv\'s message ' + JSON.stringify(seen.message) + ' and the ' + gifs + ' picture(s) written before it');
    }

    // ---- A boot-disk image: the story copied out ----
    const image = path.join(work, 'boot360.img');
    execFileSync(makeFixture, ['boot_disk_360k', image]);
    const copied = native('bootcopy', ['boot360.z3', '6', '0', 'boot360.img'], work);
    await openFile(page, image);
    await waitShown(page, 'header');
    const diskText = await page.$eval('#disk-output', (o) => o.textContent);
    check(diskText === Buffer.concat([copied.stdout, copied.stderr]).toString('utf8'), 'boot360.img: bootcopy\'s messages: ' + JSON.stringify(diskText));
    const storyFile = await downloaded(page, '#download-story', 'boot360.z3');
    check(storyFile && Buffer.compare(storyFile, fs.readFileSync(path.join(work, 'boot360.z3'))) === 0,
        'boot360.img: the story downloads as bootcopy copied it');
    const diskHeader = native('zreport', ['-i', 'boot360.z3'], work);
    check((await viewLines(page)).join('\n') === linesOf(diskHeader.stdout).join('\n'), 'boot360.img: the story view shows the copied story');
    await page.$eval('#start-track', (t) => { t.value = '40'; t.dispatchEvent(new Event('change')); });
    await waitShown(page, 'disk');
    const badTrack = native('bootcopy', ['boot360.z3', '40', '0', 'boot360.img'], fs.mkdtempSync(path.join(work, 'track-')));
    check((await page.$eval('#disk-output', (o) => o.textContent)).startsWith(Buffer.concat([badTrack.stdout, badTrack.stderr]).toString('utf8')),
        'boot360.img: the start track reaches bootcopy (track 40: its message)');

    // A boot disk of one side (160 KB) holding a version 3 game from track 6: the story view
    // reports on the story copied out as zreport reports on bootcopy's copy.
    if (fs.existsSync(inform6)) {
        const game = path.join(work, 'bare_v3.z3');
        execFileSync(inform6, ['-v3', path.join(source, 'tests/inform/bare_v3.inf'), game], { cwd: work });
        const disk = Buffer.alloc(163840);
        fs.readFileSync(game).copy(disk, 6 * 8 * 512);
        fs.writeFileSync(path.join(work, 'bare.img'), disk);
        native('bootcopy', ['bare.z3', '6', '0', 'bare.img'], work);
        await page.$eval('#start-track', (t) => { t.value = '6'; });
        await openFile(page, path.join(work, 'bare.img'));
        await waitShown(page, 'header');
        const expected = native('zreport', ['-i', 'bare.z3'], work);
        check(expected.status === 0 && (await viewLines(page)).join('\n') === linesOf(expected.stdout).join('\n'),
            'bare.img: the story view reports on the game copied out of the disk');
        await screenshot(page, 'disk');
    }

    check(pageErrors.length === 0, 'no script errors or dialogs in the page' + (pageErrors.length ? ': ' + pageErrors.join('; ') : ''));
    check(foreign.length === 0, 'the page loads nothing from elsewhere' + (foreign.length ? ': ' + foreign.join(' ') : ''));
} catch (error) {
    failures.push(String(error && error.stack || error));
    console.log('FAILED ' + (error && error.stack || error));
} finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
}

if (failures.length > 0) {
    console.log(failures.length + ' check(s) failed');
    process.exit(1);
}
console.log('all checks passed');
