// The page's side of the worker: one job at a time, in the order asked, each answered by a
// promise. A job that is no longer wanted (the user chose another file) is dropped by
// replacing the worker, which ends the run at once.

let worker = null;
let nextId = 1;
const pending = new Map();
let busyListener = () => {};

function startWorker() {
    worker = new Worker('worker.js');
    worker.onmessage = (event) => {
        const result = event.data;
        const job = pending.get(result.id);
        pending.delete(result.id);
        busyListener(pending.size);
        if (job)
            job.resolve(result);
    };
    worker.onerror = (event) => {
        event.preventDefault();
        const message = event.message || 'the worker failed';
        for (const job of pending.values())
            job.resolve({ status: null, crash: message, stdout: new Uint8Array(0), stderr: new Uint8Array(0), files: [] });
        pending.clear();
        busyListener(0);
        worker.terminate();
        worker = null;
    };
}

// Called with the number of jobs still running whenever it changes.
export function onBusyChange(listener) {
    busyListener = listener;
}

// program: 'zreport' and so on; args: the command line after the program's name; files:
// [{name, bytes}] written into the working directory first; stdin: text for standard input.
export function runProgram(program, args, files, stdin = '') {
    if (!worker)
        startWorker();
    const id = nextId++;
    return new Promise((resolve) => {
        pending.set(id, { resolve });
        busyListener(pending.size);
        // The bytes are copied, not transferred: the page keeps its file.
        worker.postMessage({ id, program, args, files, stdin });
    });
}

export function cancelAll() {
    if (worker) {
        worker.terminate();
        worker = null;
    }
    for (const job of pending.values())
        job.resolve({ status: null, cancelled: true, crash: 'cancelled', stdout: new Uint8Array(0), stderr: new Uint8Array(0), files: [] });
    pending.clear();
    busyListener(0);
}
