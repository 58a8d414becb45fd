// A view of a program's output as lines of text, of any length: only the lines in sight
// (and a margin) are in the document, so a listing of a quarter of a million lines opens as
// fast as a short report. Every line is set as text (text nodes and the text of links), so
// nothing from a story is ever read as markup. Links jump to a line and Back returns; the
// search finds lines holding a text, without regard to case.

export const lineHeight = 16;
const margin = 60;

export function createLineView(viewport, onJumpsChange) {
    const spacer = document.createElement('div');
    spacer.className = 'spacer';
    const window_ = document.createElement('div');
    window_.className = 'window';
    spacer.append(window_);
    viewport.replaceChildren(spacer);

    const view = {
        lines: [],
        linker: null,
        marked: -1,
        matches: [],
        matchAt: -1,
        jumps: [],
        first: -1,
        last: -1,
    };

    function render(force) {
        const top = viewport.scrollTop;
        const height = viewport.clientHeight || 600;
        const first = Math.max(0, Math.floor(top / lineHeight) - margin);
        const last = Math.min(view.lines.length, Math.ceil((top + height) / lineHeight) + margin);
        if (!force && first === view.first && last === view.last)
            return;
        view.first = first;
        view.last = last;
        const fragment = document.createDocumentFragment();
        for (let i = first; i < last; i++) {
            const line = document.createElement('div');
            line.className = i === view.marked ? 'line marked' : 'line';
            line.dataset.line = i;
            const text = view.lines[i];
            const pieces = view.linker ? view.linker(i, text) : null;
            if (pieces) {
                for (const piece of pieces) {
                    if (piece.target === undefined) {
                        line.append(document.createTextNode(piece.text));
                    } else {
                        const link = document.createElement('a');
                        link.href = '#';
                        link.className = 'jump';
                        link.dataset.target = piece.target;
                        link.textContent = piece.text;
                        line.append(link);
                    }
                }
            } else {
                line.textContent = text;
            }
            fragment.append(line);
        }
        window_.style.transform = 'translateY(' + first * lineHeight + 'px)';
        window_.replaceChildren(fragment);
    }

    let scheduled = false;
    viewport.addEventListener('scroll', () => {
        if (scheduled)
            return;
        scheduled = true;
        requestAnimationFrame(() => { scheduled = false; render(false); });
    });

    function showLine(i) {
        view.marked = i;
        viewport.scrollTop = Math.max(0, i * lineHeight - lineHeight * 2);
        render(true);
    }

    viewport.addEventListener('click', (event) => {
        const link = event.target.closest('a.jump');
        if (!link)
            return;
        event.preventDefault();
        view.jumps.push({ top: viewport.scrollTop, marked: view.marked });
        onJumpsChange(view.jumps.length);
        showLine(Number(link.dataset.target));
    });

    return {
        // text: the whole output; linker(i, line): the line's pieces, or null.
        setText(text, linker = null) {
            view.lines = text.split('\n');
            // A last line feed ends the last line rather than starting an empty one.
            if (view.lines.length > 1 && view.lines[view.lines.length - 1] === '')
                view.lines.pop();
            view.linker = linker;
            view.marked = -1;
            view.matches = [];
            view.matchAt = -1;
            view.jumps = [];
            onJumpsChange(0);
            spacer.style.height = view.lines.length * lineHeight + 'px';
            viewport.scrollTop = 0;
            view.first = -1;
            render(true);
        },
        lineCount() { return view.lines.length; },
        showLine,
        back() {
            const jump = view.jumps.pop();
            onJumpsChange(view.jumps.length);
            if (!jump)
                return;
            view.marked = jump.marked;
            viewport.scrollTop = jump.top;
            render(true);
        },
        // The number of lines holding query; shows the first at or after the top line.
        search(query) {
            const needle = query.toLowerCase();
            view.matches = [];
            if (needle !== '') {
                for (let i = 0; i < view.lines.length; i++) {
                    if (view.lines[i].toLowerCase().includes(needle))
                        view.matches.push(i);
                }
            }
            view.matchAt = -1;
            return view.matches.length;
        },
        // Shows the next (step 1) or previous (step -1) match: its position among them, from 1.
        nextMatch(step) {
            if (view.matches.length === 0)
                return 0;
            view.matchAt = (view.matchAt + step + view.matches.length) % view.matches.length;
            showLine(view.matches[view.matchAt]);
            return view.matchAt + 1;
        },
    };
}
