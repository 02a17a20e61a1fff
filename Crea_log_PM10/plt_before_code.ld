/* The start-up code and the table of calls into the C library (.init,
   .plt, .fini) put before the program's code instead of after it: every
   call into the C library passes through .plt, and at the far end of the
   code it kept a 64 KiB fault-around block of its own resident (32 KiB of
   it in the block the code ends in); before the code it shares the block
   of the code a station runs (Crea_log_PM10/CMakeLists.txt). */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .plt : { *(.plt) *(.iplt) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
} INSERT BEFORE .text;
