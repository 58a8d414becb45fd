// A zip archive of stored (uncompressed) files: GIF data is already compressed, so storing
// loses nothing and needs no compressor. Local headers, the central directory and its end
// record, with CRC-32 and the DOS time of the moment the archive is made.

const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++)
            c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        table[n] = c >>> 0;
    }
    return table;
})();

export function crc32(bytes) {
    let crc = 0xffffffff;
    for (let i = 0; i < bytes.length; i++)
        crc = crcTable[(crc ^ bytes[i]) & 255] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
}

function dosTime(date) {
    return {
        time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
        day: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
}

// files: [{name, bytes}] with ASCII names; gives the archive's bytes.
export function storedZip(files, date = new Date()) {
    const { time, day } = dosTime(date);
    const encoder = new TextEncoder();
    const entries = files.map((file) => ({ name: encoder.encode(file.name), bytes: file.bytes, crc: crc32(file.bytes) }));
    let size = 22;
    for (const e of entries)
        size += 30 + e.name.length + e.bytes.length + 46 + e.name.length;
    const out = new Uint8Array(size);
    const view = new DataView(out.buffer);
    let at = 0;
    const word = (value) => { view.setUint16(at, value, true); at += 2; };
    const long = (value) => { view.setUint32(at, value, true); at += 4; };
    const common = (e) => {
        word(10); word(0); word(0); word(time); word(day);  // version needed, flags, stored
        long(e.crc); long(e.bytes.length); long(e.bytes.length); word(e.name.length); word(0);
    };
    for (const e of entries) {
        e.offset = at;
        long(0x04034b50);
        common(e);
        out.set(e.name, at); at += e.name.length;
        out.set(e.bytes, at); at += e.bytes.length;
    }
    const directoryStart = at;
    for (const e of entries) {
        long(0x02014b50);
        word(20);
        common(e);
        word(0); word(0); word(0); long(0); long(e.offset);  // comment, disk, attributes
        out.set(e.name, at); at += e.name.length;
    }
    const directorySize = at - directoryStart;
    long(0x06054b50);
    word(0); word(0); word(entries.length); word(entries.length);
    long(directorySize); long(directoryStart); word(0);
    return out;
}
