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

    def directory(self, index):
        """(rva, size) of a data directory; (0, 0) when the file has none."""
        return self.dirs[index] if len(self.dirs) > index else (0, 0)

    def _names(self, index, fmt, field):
        # A table of descriptors ended by an all-zero one; `field` is the RVA of a DLL's name.
        rva = self.directory(index)[0]
        names = []
        if rva:
            o = self.offset(rva)
            while True:
                fields = struct.unpack_from(fmt, self.data, o)
                if not any(fields):
                    break
                names.append(self.cstring(fields[field]))
                o += struct.calcsize(fmt)
        return names

    def imported_dlls(self):
        return self._names(1, "<5I", 3) + self._names(13, "<8I", 1)

    def debug_entries(self):
        rva, size = self.directory(6)
        return size // 28 if rva else 0

    def resources(self):
        """{(type, id): bytes} of the resource tree's first language entries."""
        rva, size = self.directory(2)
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
