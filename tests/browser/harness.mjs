// What the browser test and the page benchmark share: a static file server for the page
// folder on 127.0.0.1, and Debian's chromium under puppeteer-core (never a downloaded
// browser), started with a fresh profile and nothing that reaches the network.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
};

export function serve(folder) {
    const root = path.resolve(folder);
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://localhost');
        const file = path.join(root, decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname));
        if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404);
            response.end('not found');
            return;
        }
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
            'Cache-Control': 'no-store' });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => resolve({ server, url: 'http://127.0.0.1:' + server.address().port + '/' }));
    });
}

// The chromium to drive: ZTOOLS_CHROMIUM, else chromium or chromium-browser on PATH.
export function findChromium() {
    if (process.env.ZTOOLS_CHROMIUM)
        return fs.existsSync(process.env.ZTOOLS_CHROMIUM) ? process.env.ZTOOLS_CHROMIUM : null;
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(dir, name);
            if (fs.existsSync(candidate))
                return candidate;
        }
    }
    return null;
}

export async function launch(puppeteer, executablePath) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ztools-chromium-'));
    const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--user-data-dir=' + profile];
    // The sandbox needs an unprivileged user; as root chromium refuses to start with it.
    if (process.getuid?.() === 0)
        args.push('--no-sandbox');
    const browser = await puppeteer.launch({ executablePath, headless: true, args, userDataDir: profile });
    return { browser, profile };
}

// Waits until the page has shown view (the body's data-shown) and no job is running.
export async function waitShown(page, view, timeout = 30000) {
    await page.waitForFunction((v) => document.body.dataset.shown === v && document.body.dataset.busy === 'no',
        { timeout, polling: 20 }, view);
}

// Gives the page a file as if picked (in the story's input, or another such as the second
// file's); the view shown before no longer counts as shown, so that waitShown waits for
// the view the file makes.
export async function openFile(page, file, selector = '#file') {
    await page.evaluate(() => { document.body.dataset.shown = ''; });
    const input = await page.$(selector);
    await input.uploadFile(file);
}
