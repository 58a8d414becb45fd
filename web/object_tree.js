// zreport's object tree (-t) as a tree that folds: each object line is indented by one
// " . " for each level under the top; a line that begins otherwise is the wrapped rest of
// the line before it, or a line of the report's own (the headings), shown as it stands.

const objectLine = /^((?: \. ?)*)(\[.*)$/;

function depthOf(prefix) {
    return (prefix.match(/ \./g) || []).length;
}

// Builds the tree into container from the report's text; every text is set as text.
export function renderObjectTree(container, text) {
    container.replaceChildren();
    const root = document.createElement('div');
    root.className = 'tree';
    container.append(root);
    // stack[d]: the element that takes the children of depth d.
    const stack = [root];
    let lastText = null;
    const lines = text.split('\n');
    if (lines.length > 1 && lines[lines.length - 1] === '')
        lines.pop();
    for (const line of lines) {
        const m = objectLine.exec(line);
        if (!m) {
            if (lastText && line !== '' && !line.startsWith('Story file is') && !line.startsWith('    ****')) {
                lastText.textContent += '\n' + line;
            } else {
                const plain = document.createElement('div');
                plain.className = 'plain';
                plain.textContent = line;
                root.append(plain);
                stack.length = 1;
                lastText = null;
            }
            continue;
        }
        const depth = Math.min(depthOf(m[1]), stack.length - 1);
        stack.length = depth + 1;
        const node = document.createElement('details');
        node.open = true;
        node.className = 'node';
        const summary = document.createElement('summary');
        summary.textContent = m[2];
        node.append(summary);
        stack[depth].append(node);
        stack.push(node);
        lastText = summary;
    }
    // An object with no children folds nothing: it shows no marker.
    for (const node of root.querySelectorAll('details.node')) {
        if (node.children.length === 1)
            node.classList.add('leaf');
    }
}

export function setTreeOpen(container, open) {
    for (const node of container.querySelectorAll('details.node'))
        node.open = open;
}

// Marks the nodes whose line holds query, opens what holds them; gives them in order.
export function searchTree(container, query) {
    const needle = query.toLowerCase();
    const found = [];
    for (const summary of container.querySelectorAll('summary')) {
        const hit = needle !== '' && summary.textContent.toLowerCase().includes(needle);
        summary.classList.toggle('match', hit);
        if (hit) {
            found.push(summary);
            for (let n = summary.parentElement; n && n.tagName === 'DETAILS'; n = n.parentElement.closest('details'))
                n.open = true;
        }
    }
    return found;
}
