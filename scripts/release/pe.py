"""Reads what the release checks in a 32-bit PE file: the link time stamp,
the DLLs named in the import tables (and delay-load tables), the debug
directory and the resources by type and id."""
import struct


class PeFile:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("%s: not an MZ file" % path)
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("%s: no PE signature" % path)
        machine, nsect, self.timestamp = struct.unpack_from("<HHI", d, pe + 4)
        opt_size = struct.unpack_from("<H", d, pe + 20)[0]
        opt = pe + 24
        if struct.unpack_from("<H", d, opt)[0] != 0x10B:
            raise ValueError("%s: not a 32-bit PE" % path)
        ndirs = struct.unpack_from("<I", d, opt + 92)[0]
        self.dirs = [struct.unpack_from("<II", d, opt + 96 + 8 * i) for i in range(ndirs)]
        self.sections = []
        s = opt + opt_size
        for i in range(nsect):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", d, s + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), va, max(vsize, rawsize), rawptr, rawsize))

    def offset(self, rva):
        for _, va, size, rawptr, rawsize in self.sections:
            if va <= rva < va + size and rva - va < rawsize:
                return rawptr + rva - va
        raise ValueError("RVA %#x outside every section" % rva)

    def cstring(self, rva):
        o = self.offset(rva)
        return self.data[o:self.data.index(b"\0", o)].decode("ascii")

    def imported_dlls(self):
        names = []
        rva, size = self.dirs[1] if len(self.dirs) > 1 else (0, 0)
        if rva:
            o = self.offset(rva)
            while True:
                fields = struct.unpack_from("<IIIII", self.data, o)
                if not any(fields):
                    break
                names.append(self.cstring(fields[3]))
                o += 20
        rva, size = self.dirs[13] if len(self.dirs) > 13 else (0, 0)
        if rva:
            o = self.offset(rva)
            while True:
                fields = struct.unpack_from("<8I", self.data, o)
                if not any(fields):
                    break
                names.append(self.cstring(fields[1]))
                o += 32
        return names

    def debug_entries(self):
        rva, size = self.dirs[6] if len(self.dirs) > 6 else (0, 0)
        return size // 28 if rva else 0

    def resources(self):
        """{(type, id): bytes} of the resource tree's first language entries."""
        rva, size = self.dirs[2] if len(self.dirs) > 2 else (0, 0)
        out = {}
        if not rva:
            return out
        base = self.offset(rva)

        def entries(off):
            named, ids = struct.unpack_from("<HH", self.data, base + off + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + off + 16 + 8 * i)
                yield name, target

        for rtype, t in entries(0):
            for rid, n in entries(t & 0x7FFFFFFF):
                if not n & 0x80000000:
                    continue
                for _, leaf in entries(n & 0x7FFFFFFF):
                    if leaf & 0x80000000:
                        continue
                    drva, dsize = struct.unpack_from("<II", self.data, base + leaf)
                    o = self.offset(drva)
                    out[(rtype, rid)] = self.data[o:o + dsize]
                    break
        return out
