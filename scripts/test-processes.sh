#!/usr/bin/env bash
# Prints how many test programs a suite runs at once: one per core, but at
# least four. The road tests spend most of their time waiting (for a web
# process to start, a server's answer, a timer), so on a machine of two
# cores two programs at a time left the cores idle more than half the time.
cores=$(nproc)
echo $(( cores > 4 ? cores : 4 ))
