// The inspector page: takes a file, decides what it is, runs the matching program in the
// worker with the options set, and shows what the program printed. Everything from a file is
// set as text (textContent, text nodes); nothing from it ever reaches the page as markup.
import { runProgram, cancelAll, onBusyChange } from './runner.js';
import { fileKind, kindNames, plainFileName } from './file_kinds.js';
import { createLineView } from './line_view.js';
import { indexListing, linkPieces } from './listing_links.js';
import { renderObjectTree, setTreeOpen, searchTree } from './object_tree.js';
import { storedZip } from './zip.js';

const $ = (id) => document.getElementById(id);
const decoder = new TextDecoder('utf-8');

// zreport's report options, one view each.
const reportOptions = {
    header: '-i', map: '-m', abbreviations: '-a', objects: '-o', tree: '-t',
    grammar: '-g', dictionary: '-d', identity: '-b',
};

const state = {
    file: null,          // {name, bytes, kind}: the file the user gave
    story: null,         // {name, bytes}: the story the story views read
    names: null,         // {name, bytes}: the symbol or debug file
    view: 'header',
    results: new Map(),  // command line -> result of the run
    shown: null,         // {view, result, download} on the screen
    generation: 0,       // bumped for every new file: late answers for an old one are dropped
    treeMatches: [],
    treeMatchAt: -1,
    takenAt: null,       // performance.now() when the user's file was taken
};

const lineView = createLineView($('lines'), (jumps) => { $('back').disabled = jumps === 0; });

onBusyChange((running) => {
    document.body.dataset.busy = running ? 'yes' : 'no';
    $('busy').hidden = running === 0;
});

function baseName(name) {
    return name.replace(/\.[^.]*$/, '') || name;
}

function download(name, bytes, type = 'application/octet-stream') {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function commandText(program, args) {
    return [program, ...args].join(' ');
}

// The message to show for a run: what the program wrote to standard error, or what stopped it.
function failureText(result) {
    if (result.cancelled)
        return 'Stopped.';
    let text = decoder.decode(result.stderr).replace(/^\n+/, '').replace(/\n+$/, '');
    if (result.crash && !result.cancelled)
        text += (text ? '\n' : '') + 'The program stopped: ' + result.crash;
    if (result.status !== 0 && result.status !== null)
        text += (text === '' ? '' : '\n') + '(exit status ' + result.status + ')';
    return text;
}

function showMessage(element, result) {
    const text = failureText(result);
    element.hidden = text === '';
    element.textContent = text;
    element.classList.toggle('warning', result.status === 0);
}

async function run(program, args, files, stdin = '') {
    const key = commandText(program, args) + '\u0000' + stdin;
    if (!state.results.has(key)) {
        $('busy-text').textContent = 'Working: ' + commandText(program, args);
        state.results.set(key, runProgram(program, args, files, stdin));
    }
    return state.results.get(key);
}

// The time the program ran, and since the file was taken until the view was painted: the
// body's data-open-ms is what bench/web.sh reads.
function noteTiming(result) {
    const ran = Math.round(result.milliseconds || 0);
    $('timing').textContent = ran + ' ms';
    if (state.takenAt !== null) {
        const takenAt = state.takenAt;
        state.takenAt = null;
        requestAnimationFrame(() => setTimeout(() => {
            document.body.dataset.openMs = String(Math.round(performance.now() - takenAt));
        }, 0));
    }
}

// ---- Story views ----

// The second file's option and name, the file itself added to the run's files.
function namesArguments(files) {
    const args = [];
    if (state.names) {
        args.push($('names-kind').value, state.names.name);
        files.push(state.names);
    }
    return args;
}

function commandFor(view) {
    const story = state.story;
    const files = [story];
    const width = $('opt-width').value.trim();
    if (view === 'disassembly') {
        const args = [];
        if ($('opt-inform').checked) args.push('-a');
        if ($('opt-hex').checked) args.push('-d');
        if ($('opt-no-grammar').checked) args.push('-g');
        if ($('opt-addresses').checked) args.push('-n');
        if ($('opt-symbolic').checked) args.push('-s');
        if (width !== '') args.push('-w', width);
        args.push(...namesArguments(files), story.name);
        return { program: 'zdisasm', args, files, saveAs: baseName(story.name) + '.txt' };
    }
    if (view === 'check') {
        // The length prompt of a story without one is answered with the file's own size.
        const copy = 'checked-' + story.name;
        return { program: 'check', args: [story.name, copy], files, stdin: story.bytes.length + '\n',
            saveAs: baseName(story.name) + '-check.txt', copy };
    }
    const args = [reportOptions[view]];
    if ($('opt-symbolic').checked) args.push('-s');
    if (width !== '') args.push('-w', width);
    const columns = $('opt-columns').value.trim();
    if (columns !== '') args.push('-c', columns);
    args.push(...namesArguments(files), story.name);
    return { program: 'zreport', args, files, saveAs: baseName(story.name) + '-' + view + '.txt' };
}

function showStoryResult(view, command, result) {
    const text = decoder.decode(result.stdout);
    showMessage($('message'), result);
    const tree = view === 'tree';
    $('lines').hidden = tree;
    $('tree').hidden = !tree;
    $('expand-all').hidden = !tree;
    $('collapse-all').hidden = !tree;
    $('verdict').hidden = view !== 'check';
    $('download-copy').hidden = !(command.copy && result.files.some((f) => f.name === command.copy));
    if (tree) {
        renderObjectTree($('tree'), text);
    } else if (view === 'disassembly') {
        const lines = text.split('\n');
        const index = indexListing(lines);
        lineView.setText(text, (i, line) => linkPieces(index, i, line));
    } else {
        lineView.setText(text);
    }
    if (view === 'check') {
        const verdict = $('verdict');
        const good = /^Checksum OK/m.test(text);
        const bad = /^Checksum bad!/m.test(text);
        verdict.textContent = good ? 'The checksum matches.' : bad ? 'The checksum does not match.' : 'No verdict.';
        verdict.className = good ? 'good' : 'bad';
    }
    $('search-count').textContent = '';
    state.shown = { view, result, command };
    document.body.dataset.shown = view;
    noteTiming(result);
}

async function showView(view) {
    state.view = view;
    for (const tab of document.querySelectorAll('#tabs button'))
        tab.setAttribute('aria-selected', String(tab.dataset.view === view));
    if (!state.story)
        return;
    const generation = state.generation;
    const command = commandFor(view);
    $('command').textContent = commandText(command.program, command.args);
    document.body.dataset.shown = '';
    const result = await run(command.program, command.args, command.files, command.stdin);
    if (generation !== state.generation || state.view !== view)
        return;
    showStoryResult(view, command, result);
}

function openStory(name, bytes) {
    state.story = { name, bytes };
    state.results.clear();
    $('story').hidden = false;
    showView(state.view);
}

function optionsChanged() {
    state.results.clear();
    showView(state.view);
}

// ---- Pictures ----

// The enlarged copy: by the factor chosen, or (auto) whole pixels up to about 256 on its longer side.
function setEnlarged(img, width, height) {
    const chosen = $('scale').value;
    const scale = chosen === 'auto' ? Math.min(16, Math.max(2, Math.floor(256 / Math.max(width, height, 1)))) : Number(chosen);
    img.dataset.scale = scale;
    img.width = width * scale;
    img.height = height * scale;
}

// picconv's name for picture n: pix and the number in at least three digits ("pix-03" for -3).
function gifName(number) {
    const digits = String(Math.abs(number)).padStart(number < 0 ? 2 : 3, '0');
    return 'pix' + (number < 0 ? '-' : '') + digits + '.gif';
}

async function showPictures() {
    const generation = state.generation;
    const file = state.file;
    const args = [file.name];
    $('picture-command').textContent = commandText('picconv', args);
    document.body.dataset.shown = '';
    const result = await run('picconv', args, [file]);
    if (generation !== state.generation)
        return;
    showMessage($('picture-message'), result);
    const text = decoder.decode(result.stdout);
    const gifs = new Map(result.files.map((f) => [f.name, f.bytes]));
    const figures = $('figures');
    figures.replaceChildren();
    const totals = [];
    for (const line of text.split('\n')) {
        const m = /^pic\s+(-?\d+)\s+size\s+(\d+)\s+x\s+(\d+)/.exec(line);
        if (!m) {
            if (line !== '')
                totals.push(line);
            continue;
        }
        const name = gifName(Number(m[1]));
        const width = Number(m[2]);
        const height = Number(m[3]);
        const figure = document.createElement('figure');
        figure.dataset.picture = m[1];
        const images = document.createElement('div');
        images.className = 'images';
        const bytes = gifs.get(name);
        if (bytes) {
            const url = URL.createObjectURL(new Blob([bytes], { type: 'image/gif' }));
            const actual = document.createElement('img');
            actual.src = url;
            actual.width = width;
            actual.height = height;
            actual.alt = name;
            actual.className = 'actual';
            const enlarged = document.createElement('img');
            enlarged.src = url;
            setEnlarged(enlarged, width, height);
            enlarged.alt = name + ' enlarged';
            enlarged.className = 'enlarged';
            images.append(actual, enlarged);
        }
        const caption = document.createElement('figcaption');
        caption.textContent = line;
        if (bytes) {
            caption.append(document.createTextNode('\n'));
            const save = document.createElement('button');
            save.type = 'button';
            save.textContent = 'Download ' + name;
            save.addEventListener('click', () => download(name, bytes, 'image/gif'));
            caption.append(save);
        }
        figure.append(images, caption);
        figures.append(figure);
    }
    $('picture-total').textContent = totals.join('\n');
    state.shown = { view: 'pictures', result, command: { saveAs: baseName(file.name) + '-pictures.txt' } };
    document.body.dataset.shown = 'pictures';
}

// ---- Disk images ----

async function copyFromDisk() {
    const generation = state.generation;
    const image = state.file;
    const storyName = plainFileName(baseName(image.name), 'story') + '.z3';
    const args = [storyName, String($('start-track').value || 6), $('drive').value, image.name];
    $('disk-command').textContent = commandText('bootcopy', args);
    document.body.dataset.shown = '';
    const result = await run('bootcopy', args, [image]);
    if (generation !== state.generation)
        return;
    const out = $('disk-output');
    const printed = decoder.decode(result.stdout) + decoder.decode(result.stderr);
    out.textContent = printed + (result.crash ? 'The program stopped: ' + result.crash : '') +
        (result.status ? '(exit status ' + result.status + ')' : '');
    out.classList.toggle('message', result.status !== 0);
    const story = result.files.find((f) => f.name === storyName);
    const verdict = $('disk-result');
    verdict.replaceChildren();
    if (story && story.bytes.length > 0) {
        const save = document.createElement('button');
        save.type = 'button';
        save.id = 'download-story';
        save.textContent = 'Download ' + storyName + ' (' + story.bytes.length + ' bytes)';
        save.addEventListener('click', () => download(storyName, story.bytes));
        verdict.append(save, document.createTextNode(' The story views below read this file.'));
        openStory(storyName, story.bytes);
    } else {
        verdict.textContent = 'No story was copied.';
        $('story').hidden = true;
        state.story = null;
    }
    document.body.dataset.shown = 'disk';
}

// ---- Taking a file ----

function openFile(name, bytes) {
    cancelAll();
    state.generation++;
    state.results.clear();
    state.story = null;
    const plain = plainFileName(name, 'input');
    const chosen = $('read-as').value;
    const kind = chosen === 'auto' ? fileKind(plain, bytes) : chosen;
    state.file = { name: plain, bytes, kind };
    $('file-info').textContent = plain + ': ' + (kindNames[kind] || kind) + ', ' + bytes.length + ' bytes';
    $('story').hidden = true;
    $('pictures').hidden = kind !== 'pictures';
    $('disk').hidden = kind !== 'disk';
    if (kind === 'pictures') {
        showPictures();
    } else if (kind === 'disk') {
        $('disk-output').textContent = '';
        $('disk-result').textContent = '';
        copyFromDisk();
    } else {
        openStory(plain, bytes);
    }
}

async function takeFile(file) {
    if (!file)
        return;
    state.takenAt = performance.now();
    delete document.body.dataset.openMs;
    const bytes = new Uint8Array(await file.arrayBuffer());
    openFile(file.name, bytes);
}

$('file').addEventListener('change', () => takeFile($('file').files[0]));
const drop = $('drop');
for (const type of ['dragenter', 'dragover']) {
    drop.addEventListener(type, (event) => { event.preventDefault(); drop.classList.add('over'); });
}
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    takeFile(event.dataTransfer.files[0]);
});
// A file dropped anywhere else must not make the browser leave the page for it.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => {
    if (event.defaultPrevented)
        return;  // the drop zone took it
    event.preventDefault();
    takeFile(event.dataTransfer.files[0]);
});

$('read-as').addEventListener('change', () => {
    if (state.file)
        openFile(state.file.name, state.file.bytes);
});
$('cancel').addEventListener('click', () => {
    cancelAll();
    state.results.clear();
});

for (const tab of document.querySelectorAll('#tabs button'))
    tab.addEventListener('click', () => showView(tab.dataset.view));
for (const id of ['opt-inform', 'opt-hex', 'opt-addresses', 'opt-no-grammar', 'opt-symbolic', 'opt-width', 'opt-columns', 'names-kind'])
    $(id).addEventListener('change', optionsChanged);

$('names-file').addEventListener('change', async () => {
    const file = $('names-file').files[0];
    if (!file)
        return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    let name = plainFileName(file.name, 'names');
    if (state.story && name === state.story.name)
        name = 'names-' + name;
    state.names = { name, bytes };
    // A debug file is XML; a symbol file is lines of words.
    const start = decoder.decode(bytes.subarray(0, 64)).trimStart();
    $('names-kind').value = start.startsWith('<') || bytes[0] === 0xde ? '-k' : '-u';
    optionsChanged();
});
$('names-clear').addEventListener('click', () => {
    state.names = null;
    $('names-file').value = '';
    optionsChanged();
});

$('start-track').addEventListener('change', () => state.file && copyFromDisk());
$('drive').addEventListener('change', () => state.file && copyFromDisk());
$('copy-story').addEventListener('click', () => state.file && copyFromDisk());
$('scale').addEventListener('change', () => {
    for (const img of document.querySelectorAll('#figures img.enlarged')) {
        const actual = img.previousElementSibling;
        setEnlarged(img, actual.width, actual.height);
    }
});

$('download').addEventListener('click', () => {
    const shown = state.shown;
    if (!shown || shown.view === 'pictures')
        return;
    download(shown.command.saveAs, shown.result.stdout, 'text/plain');
});
$('download-copy').addEventListener('click', () => {
    const shown = state.shown;
    const copy = shown && shown.command.copy && shown.result.files.find((f) => f.name === shown.command.copy);
    // The copy is the raw story (also when the file was a Blorb): named for its version.
    if (copy)
        download(copy.bytes[0] >= 1 && copy.bytes[0] <= 8 ? 'checked-' + baseName(state.story.name) + '.z' + copy.bytes[0] : copy.name, copy.bytes);
});
$('download-report').addEventListener('click', () => {
    const shown = state.shown;
    if (shown && shown.view === 'pictures')
        download(shown.command.saveAs, shown.result.stdout, 'text/plain');
});
$('download-zip').addEventListener('click', () => {
    const shown = state.shown;
    if (shown && shown.view === 'pictures' && shown.result.files.length > 0)
        download(baseName(state.file.name) + '-gifs.zip', storedZip(shown.result.files), 'application/zip');
});

// ---- Search and jumps ----

function search(step) {
    const query = $('search').value;
    if (state.view === 'tree') {
        if (step === 0 || state.treeQuery !== query) {
            state.treeMatches = searchTree($('tree'), query);
            state.treeMatchAt = -1;
            state.treeQuery = query;
        }
        const found = state.treeMatches;
        if (found.length === 0) {
            $('search-count').textContent = query ? 'not found' : '';
            return;
        }
        state.treeMatchAt = (state.treeMatchAt + (step || 1) + found.length) % found.length;
        found[state.treeMatchAt].scrollIntoView({ block: 'center' });
        $('search-count').textContent = (state.treeMatchAt + 1) + ' of ' + found.length;
        return;
    }
    if (step === 0 || state.lineQuery !== query) {
        state.lineMatches = lineView.search(query);
        state.lineQuery = query;
    }
    if (state.lineMatches === 0) {
        $('search-count').textContent = query ? 'not found' : '';
        return;
    }
    const at = lineView.nextMatch(step || 1);
    $('search-count').textContent = at + ' of ' + state.lineMatches + ' lines';
}

$('search').addEventListener('keydown', (event) => {
    if (event.key === 'Enter')
        search(event.shiftKey ? -1 : 1);
});
$('search').addEventListener('input', () => { state.lineQuery = null; state.treeQuery = null; $('search-count').textContent = ''; });
$('search-next').addEventListener('click', () => search(1));
$('search-previous').addEventListener('click', () => search(-1));
$('back').addEventListener('click', () => lineView.back());
$('expand-all').addEventListener('click', () => setTreeOpen($('tree'), true));
$('collapse-all').addEventListener('click', () => setTreeOpen($('tree'), false));

for (const tab of document.querySelectorAll('#tabs button'))
    tab.setAttribute('aria-selected', String(tab.dataset.view === state.view));
document.body.dataset.ready = 'yes';
