"""The application manifest linked into the Windows program: it runs as the
user who starts it, takes long paths, and leaves the code pages alone.
Skipped on POSIX."""

import unittest
import xml.etree.ElementTree as ET

import harness

ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"


def embedded_manifest(path):
    with open(path, "rb") as f:
        data = f.read()
    start = data.find(b"<assembly ")
    end = data.find(b"</assembly>", start)
    if start < 0 or end < 0 or data.find(b"<assembly ", start + 1) >= 0:
        return None
    return data[start : end + len(b"</assembly>")]


class Manifest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if harness.platform() != "win32":
            raise unittest.SkipTest("the Windows program's manifest")
        harness.skip_unless_file(harness.program(), "program")
        text = embedded_manifest(harness.program())
        if text is None:
            raise AssertionError("no single manifest in " + harness.program())
        cls.root = ET.fromstring(text)

    def test_runs_as_the_user_who_starts_it(self):
        levels = self.root.findall(f".//{ASM3}requestedExecutionLevel")
        self.assertEqual([(e.get("level"), e.get("uiAccess")) for e in levels], [("asInvoker", "false")])

    def test_takes_long_paths(self):
        aware = [e for e in self.root.iter() if e.tag.endswith("}longPathAware")]
        self.assertEqual([e.text for e in aware], ["true"])

    def test_keeps_the_system_code_pages(self):
        self.assertFalse([e for e in self.root.iter() if e.tag.endswith("}activeCodePage")])


if __name__ == "__main__":
    unittest.main()
