#!/bin/sh
# The reference for fgetl_bench: GNU Octave's fgetl loop over the same file
# (written by fgetl_bench first).
exec octave-cli --eval "fd = fopen('/tmp/oxe_fgetl_bench.txt'); tic; n = 0; while true, s = fgetl(fd); if ~ischar(s), break; end; n = n + 1; end; t = toc; fclose(fd); printf('%d lines in %.1f ms\n', n, 1000 * t);"
