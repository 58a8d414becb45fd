// Where the operands of a zdisasm listing lead: routine names (R0001, or r0001 in Inform's
// syntax) to their routine's header line, labels (L0001, local to a routine) to the line
// they label, and with -n the addresses of routines and instructions to their lines.

const headerPattern = /^(?:Main routine|Routine) ([0-9A-Za-z]+)/;
const fragmentPattern = /orphan code fragment/i;
const labelLinePattern = /^([Ll]\d{4}):/;
const addressLinePattern = /^ *([0-9a-f]{4,6}):/;
const namePattern = /\b([RrLl])(\d{4})\b/g;
const addressPattern = /(^|[^#\w])([0-9a-f]{4,6})(?![\w:])/g;

export function indexListing(lines) {
    const scopeOf = new Int32Array(lines.length);
    const routines = new Map();
    const labels = new Map();
    const addresses = new Map();
    let scope = -1;
    let inCode = false;
    for (let i = 0; i < lines.length; i++) {
        const line = lines[i];
        if (line.startsWith('[Start of code]'))
            inCode = true;
        else if (line.startsWith('[End of code]'))
            inCode = false;
        if (inCode) {
            const header = headerPattern.exec(line);
            if (header) {
                scope = i;
                routines.set(header[1], i);
            } else if (fragmentPattern.test(line)) {
                scope = i;
            } else {
                const label = labelLinePattern.exec(line);
                if (label)
                    labels.set(scope + ':' + label[1], i);
                const address = addressLinePattern.exec(line);
                if (address && !addresses.has(address[1]))
                    addresses.set(address[1], i);
            }
        }
        scopeOf[i] = inCode ? scope : -1;
    }
    return { scopeOf, routines, labels, addresses };
}

// The pieces of line i: [{text}] or [{text, target: line number}], or null when nothing in
// it leads anywhere. Text inside quotes (a printed string) is never taken for a name.
export function linkPieces(index, i, line) {
    const scope = index.scopeOf[i];
    if (scope < 0)
        return null;
    const quote = line.indexOf('"');
    const scanned = quote < 0 ? line : line.slice(0, quote);
    const found = [];
    namePattern.lastIndex = 0;
    for (let m; (m = namePattern.exec(scanned));) {
        if (m.index === 0 && line[m[0].length] === ':')
            continue;  // the label's own definition
        const target = m[1] === 'R' || m[1] === 'r'
            ? index.routines.get(m[0])
            : index.labels.get(scope + ':' + m[0]);
        if (target !== undefined && target !== i)
            found.push({ from: m.index, to: m.index + m[0].length, target });
    }
    if (found.length === 0 && index.addresses.size > 0 && scope !== i) {
        addressPattern.lastIndex = 0;
        for (let m; (m = addressPattern.exec(scanned));) {
            const from = m.index + m[1].length;
            const target = index.routines.get(m[2]) ?? index.addresses.get(m[2]);
            if (target !== undefined && target !== i)
                found.push({ from, to: from + m[2].length, target });
        }
    }
    if (found.length === 0)
        return null;
    const pieces = [];
    let at = 0;
    for (const f of found) {
        if (f.from > at)
            pieces.push({ text: line.slice(at, f.from) });
        pieces.push({ text: line.slice(f.from, f.to), target: f.target });
        at = f.to;
    }
    if (at < line.length)
        pieces.push({ text: line.slice(at) });
    return pieces;
}
