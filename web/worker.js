// Runs one of the five programs the way a shell would: the job's files written into an
// in-memory file system, main called with the job's arguments, standard output and standard
// error collected byte by byte, and every file the run created handed back. Each run gets a
// fresh instance of the program (its process-wide state starts as a new process's does);
// each program's WebAssembly is fetched and compiled once per worker.
'use strict';

const compiledPrograms = new Map();
const workDirectory = '/work';

function compiledProgram(program) {
    if (!compiledPrograms.has(program)) {
        importScripts(program + '.js');
        compiledPrograms.set(program,
            fetch(program + '.wasm').then((response) => {
                if (!response.ok)
                    throw new Error(program + '.wasm: ' + response.status + ' ' + response.statusText);
                return response.arrayBuffer();
            }).then((bytes) => WebAssembly.compile(bytes)));
    }
    return compiledPrograms.get(program);
}

// A growing byte buffer for one output stream.
function byteSink() {
    let bytes = new Uint8Array(65536);
    let length = 0;
    return {
        push(value) {
            if (length === bytes.length) {
                const larger = new Uint8Array(bytes.length * 2);
                larger.set(bytes);
                bytes = larger;
            }
            bytes[length++] = value;
        },
        take() { return bytes.slice(0, length); },
    };
}

async function runJob(job) {
    const wasmModule = await compiledProgram(job.program);
    const factory = self[job.program + '_module'];
    const stdout = byteSink();
    const stderr = byteSink();
    const stdin = new TextEncoder().encode(job.stdin || '');
    let stdinAt = 0;
    const instance = await factory({
        thisProgram: job.program,
        noInitialRun: true,
        instantiateWasm(imports, receive) {
            WebAssembly.instantiate(wasmModule, imports).then((made) => receive(made, wasmModule));
            return {};
        },
        preRun: [(module) => {
            module.FS.init(
                () => (stdinAt < stdin.length ? stdin[stdinAt++] : null),
                (value) => { if (value !== null) stdout.push(value & 255); },
                (value) => { if (value !== null) stderr.push(value & 255); });
        }],
    });
    const FS = instance.FS;
    FS.mkdir(workDirectory);
    FS.chdir(workDirectory);
    const inputs = new Set();
    for (const file of job.files) {
        FS.writeFile(workDirectory + '/' + file.name, file.bytes);
        inputs.add(file.name);
    }
    let status;
    let crash = null;
    try {
        status = instance.callMain(job.args);
    } catch (error) {
        crash = String(error && error.message ? error.message : error);
        status = null;
    }
    const outputs = [];
    for (const name of FS.readdir(workDirectory)) {
        if (name === '.' || name === '..' || inputs.has(name))
            continue;
        const path = workDirectory + '/' + name;
        if (FS.isFile(FS.stat(path).mode))
            outputs.push({ name, bytes: FS.readFile(path) });
    }
    outputs.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    return { status, crash, stdout: stdout.take(), stderr: stderr.take(), files: outputs };
}

self.onmessage = async (event) => {
    const job = event.data;
    const started = performance.now();
    try {
        const result = await runJob(job);
        result.id = job.id;
        result.milliseconds = performance.now() - started;
        const transfer = [result.stdout.buffer, result.stderr.buffer, ...result.files.map((f) => f.bytes.buffer)];
        self.postMessage(result, transfer);
    } catch (error) {
        self.postMessage({ id: job.id, status: null, crash: String(error && error.message ? error.message : error),
            stdout: new Uint8Array(0), stderr: new Uint8Array(0), files: [] });
    }
};
