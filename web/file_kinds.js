// Which program a dropped file is for, from its first bytes, its size and its name.

// Sizes of the disk images bootcopy knows: 40 tracks of 8 or 9 sectors of 512 bytes, one or two sides.
const diskImageSizes = new Set([163840, 327680, 184320, 368640]);

function ascii(bytes, from, count) {
    let text = '';
    for (let i = from; i < from + count && i < bytes.length; i++)
        text += String.fromCharCode(bytes[i]);
    return text;
}

function littleWord(bytes, at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

// An MG1/EG1 picture file: a 16-byte header whose word at 4 counts the directory entries of
// 12 or 14 bytes (the byte at 8) that follow it.
function looksLikePictureFile(bytes) {
    if (bytes.length < 16)
        return false;
    const entries = littleWord(bytes, 4);
    const entrySize = bytes[8] === 14 ? 14 : 12;
    return entries > 0 && (bytes[8] === 12 || bytes[8] === 14) && 16 + entries * entrySize <= bytes.length;
}

// 'blorb', 'pictures', 'disk' or 'story'. A file that is none of them is taken as a story,
// so that the story programs say what is wrong with it.
export function fileKind(name, bytes) {
    const lower = name.toLowerCase();
    if (ascii(bytes, 0, 4) === 'FORM' && ascii(bytes, 8, 4) === 'IFRS')
        return 'blorb';
    if (/\.(mg1|eg1)$/.test(lower))
        return 'pictures';
    if (/\.(img|ima|dsk)$/.test(lower) || diskImageSizes.has(bytes.length))
        return 'disk';
    if (bytes.length >= 64 && bytes[0] >= 1 && bytes[0] <= 8)
        return 'story';
    if (looksLikePictureFile(bytes))
        return 'pictures';
    return 'story';
}

export const kindNames = {
    story: 'story file',
    blorb: 'Blorb file',
    pictures: 'MG1/EG1 picture file',
    disk: 'boot-disk image',
};

// A name the in-memory file system and the programs' messages take as it is: no folders,
// nothing that reads as an option.
export function plainFileName(name, fallback) {
    let plain = name.replace(/^.*[\\/]/, '').replace(/[^A-Za-z0-9._+-]/g, '_');
    while (plain.startsWith('-'))
        plain = plain.slice(1);
    return plain === '' || plain === '.' || plain === '..' ? fallback : plain;
}
