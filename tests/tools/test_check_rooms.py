"""scripts/check-rooms on a small tree of two rooms: every kind of include
against the order is named once, with its file and line, and nothing in
order is."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-rooms")


def room(directory, uses, test_uses=None, shared=(), main_uses=()):
    return {"dir": directory, "declared": [u for u in uses if u != directory],
            "uses": list(uses), "test_uses": list(test_uses or uses),
            "shared_backend_headers": list(shared), "main_uses": list(main_uses)}


# low: the lower room; high depends on it. low shares one back end header.
ROOMS = {
    "low": room("low", ["low"], shared=["shared_posix.hpp"]),
    "high": room("high", ["high", "low"], main_uses=["high", "low", "side"]),
    "side": room("side", ["side"]),
}

FILES = {
    "low/thing.hpp": "",
    "low/own_posix.hpp": "",
    "low/shared_posix.hpp": "",
    "low/tests/helper.hpp": "",
    "side/other.hpp": "",
    # In order.
    "high/uses_low.cpp": '#include "low/thing.hpp"\n#include "high/uses_low.hpp"\n#include <vector>\n',
    "high/uses_low.hpp": "",
    "high/backend_posix.cpp": '#include <unistd.h>\n#include "low/shared_posix.hpp"\n',
    "high/tests/a_test.cpp": '#include "low/tests/helper.hpp"\n',
    "high/main.cpp": '#include "side/other.hpp"\n',
    "low/backend_posix.cpp": '#include "low/own_posix.hpp"\n',
    # Against it.
    "low/upward.cpp": '\n#include "high/uses_low.hpp"\n',
    "high/portable.cpp": '#include <sys/stat.h>\n#include "low/shared_posix.hpp"\n',
    "high/private_posix.cpp": '#include "low/own_posix.hpp"\n',
    "high/wrong_platform_win32.cpp": '#include "low/shared_posix.hpp"\n',
    "high/helper_user.cpp": '#include "low/tests/helper.hpp"\n',
    "high/sideways.cpp": '#include "side/other.hpp"\n',
}

EXPECTED = [
    ("low/upward.cpp:2", "which room low does not depend on"),
    ("high/portable.cpp:1", "system header <sys/stat.h>"),
    ("high/portable.cpp:2", "portable code includes the back end header low/shared_posix.hpp"),
    ("high/private_posix.cpp:1", "a back end header private to room low"),
    ("high/wrong_platform_win32.cpp:1", "a win32 file includes the posix header"),
    ("high/helper_user.cpp:1", "test helper low/tests/helper.hpp outside the tests"),
    ("high/sideways.cpp:1", "includes side/other.hpp of room side"),
]


class CheckRooms(unittest.TestCase):
    def run_check(self, files, rooms=ROOMS):
        with tempfile.TemporaryDirectory() as tree:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
                with open(os.path.join(tree, path), "w") as f:
                    f.write(text)
            manifest = os.path.join(tree, "rooms.json")
            with open(manifest, "w") as f:
                json.dump(rooms, f)
            return subprocess.run([sys.executable, SCRIPT, manifest, tree], capture_output=True,
                                  text=True, timeout=60)

    def test_each_include_against_the_order_is_named_once(self):
        result = self.run_check(FILES)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        faults = [line for line in result.stdout.splitlines() if not line.startswith("check-rooms:")]
        self.assertEqual(len(faults), len(EXPECTED), result.stdout)
        for where, words in EXPECTED:
            matching = [f for f in faults if f.startswith(where + ": ")]
            self.assertEqual(len(matching), 1, f"{where}: {result.stdout}")
            self.assertIn(words, matching[0])

    def test_a_tree_in_order_passes(self):
        in_order = {path: text for path, text in FILES.items()
                    if not any(path == where.split(":")[0] for where, _ in EXPECTED)}
        result = self.run_check(in_order)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("every include in order", result.stdout)

    def test_a_refused_edge_is_named_even_when_no_include_uses_it(self):
        # values reaches signals through a room between them: refused all the same.
        rooms = {"signals": room("signals", ["signals"]),
                 "middle": room("middle", ["middle", "signals"]),
                 "values": room("values", ["values", "middle", "signals"])}
        result = self.run_check({"values/number.hpp": ""}, rooms)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("values/CMakeLists.txt: room values depends on signals (its DEPENDS: middle, "
                      "signals)", result.stdout)
        rooms["values"] = room("values", ["values"])
        self.assertEqual(self.run_check({"values/number.hpp": ""}, rooms).returncode, 0)


if __name__ == "__main__":
    unittest.main()
