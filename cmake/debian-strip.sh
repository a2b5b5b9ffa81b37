#!/bin/sh
# strip as Debian's dh_strip does: the compiler's .comment and .note
# sections go too. Used by `cmake --install --strip` and cpack.
exec strip --remove-section=.comment --remove-section=.note "$@"
