"""Fails when a unit test's name would change from build to build: gtest
prints a parameter it has no printer for as its raw bytes, addresses and
all, and CTest takes that text into the test's name."""
import re
import subprocess
import sys

UNSTABLE = re.compile(r"\d+-byte object <|0x[0-9a-fA-F]{6,}")


def main():
    listing = subprocess.run([sys.argv[1], "--gtest_list_tests"], check=True, capture_output=True,
                             text=True).stdout
    found = [line.strip() for line in listing.splitlines() if UNSTABLE.search(line)]
    for line in found:
        print("a name that holds bytes or an address (give its parameter a PrintTo): " + line)
    if found:
        return 1
    print("every unit test's name is the same in every build")
    return 0


if __name__ == "__main__":
    sys.exit(main())
