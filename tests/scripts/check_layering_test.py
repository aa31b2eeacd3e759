#!/usr/bin/env python3
"""The layering check finds each kind of fault in a small planted tree, and
none in the same tree without the plant."""
import importlib.util
import os
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-layering.py")
spec = importlib.util.spec_from_file_location("check_layering", SCRIPT)
check_layering = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layering)

CMAKE = "set(QUORLIN_FOLDERS\n  platform/foundation\n  platform/ui\n  json\n  widgets)\n"
CLEAN_TREE = {
    "CMakeLists.txt": CMAKE,
    "platform/foundation/NSObject.h": "#pragma once\n",
    "platform/foundation/internal/Engine.h": "#pragma once\n",
    "platform/foundation/NSObject.cpp": '#include "platform/foundation/internal/Engine.h"\n#include <glib.h>\n',
    "platform/ui/UIView.h": '#include "platform/foundation/NSObject.h"\n',
    "json/Codec.h": '#include "platform/foundation/NSObject.h"\n',
    "widgets/HUD.h": '#include "json/Codec.h"\n#include "platform/ui/UIView.h"\n',
    "tests/platform/foundation/EngineTest.cpp": '#include "platform/foundation/internal/Engine.h"\n',
    "json/internal/Lexer.h": "#pragma once\n",
    "json/Codec.cpp": '#include "json/internal/Lexer.h"\n',
    "tests/json/LexerTest.cpp": '#include "json/internal/Lexer.h"\n',
    "fuzz/lexer.cpp": '#include "json/internal/Lexer.h"\n',
    "app/main.cpp": '#include "widgets/HUD.h"\n',
}
LINKS = [
    ("platform_foundation", "platform/foundation", "PkgConfig::GLIB"),
    ("platform_ui", "platform/ui", "platform_foundation PkgConfig::GTK"),
    ("json", "json", "platform_foundation"),
    ("widgets", "widgets", "json platform_ui platform_foundation"),
]

PLANTS = [
    # (what is planted, file, its text, a word the fault must hold)
    ("upward platform include", "platform/foundation/NSString.h", '#include "platform/ui/UIView.h"\n', "does not stand on"),
    ("another library's internals", "platform/ui/UIWindow.cpp", '#include "platform/foundation/internal/Engine.h"\n', "another library's internals"),
    ("internal in a public header", "platform/foundation/NSArray.h", '#include "platform/foundation/internal/Engine.h"\n', "a public header includes the internal"),
    ("GLib in a public header", "platform/foundation/NSRunLoop.h", "#include <glib.h>\n", "<glib.h>"),
    ("WebKit in a public header", "platform/ui/UIWebView.h", "#include <webkit2/webkit2.h>\n", "webkit2"),
    ("upward folder include", "json/Writer.cpp", '#include "widgets/HUD.h"\n', "stands above it"),
    ("platform library not linked", "json/Parser.cpp", '#include "platform/ui/UIView.h"\n', "does not link platform_ui"),
    ("platform internals above the platform", "widgets/Bar.cpp", '#include "platform/foundation/internal/Engine.h"\n', "internals of the platform"),
    ("a test reaching into untested internals", "tests/widgets/HUDTest.cpp", '#include "platform/foundation/internal/Engine.h"\n', "does not test"),
    ("a library's internals above it", "widgets/Bar.cpp", '#include "json/internal/Lexer.h"\n', "another library's internals"),
    ("a library's internals in the application", "app/main.cpp", '#include "json/internal/Lexer.h"\n', "a library's internals"),
    ("a test reaching into another folder's internals", "tests/widgets/HUDTest.cpp", '#include "json/internal/Lexer.h"\n', "does not test"),
]


def make_tree(root, files):
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as file:
            file.write(text)


def libraries(extra_json_links=""):
    return [check_layering.Library(name, folder, (links + (" " + extra_json_links if name == "json" else "")).split())
            for name, folder, links in LINKS] + [
        check_layering.Library(name, "tests/" + name, ["platform_foundation"]) for name in ("lqdb", "json_tests", "lqdb_tests")]


class CheckLayeringTest(unittest.TestCase):
    def faults(self, plant=None, extra_json_links=""):
        with tempfile.TemporaryDirectory() as root:
            files = dict(CLEAN_TREE)
            if plant:
                files[plant[0]] = plant[1]
            make_tree(root, files)
            return check_layering.check(root, libraries(extra_json_links))

    def test_the_clean_tree_has_no_fault(self):
        self.assertEqual(self.faults(), [])

    def test_each_planted_include_is_found(self):
        for what, path, text, word in PLANTS:
            with self.subTest(what):
                faults = self.faults((path, text))
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(path, faults[0])
                self.assertIn(word, faults[0])

    def test_the_json_codec_linking_webkit_is_found(self):
        faults = self.faults(extra_json_links="/usr/lib/libwebkit2gtk-4.1.so")
        self.assertEqual(faults, ["json links /usr/lib/libwebkit2gtk-4.1.so"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
