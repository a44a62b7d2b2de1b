// The volumes deleted files are given back from: the end-to-end unerase
// tests take them back through the program, the fs tests compare what the
// volume tells of them with The Sleuth Kit. One description each, so that
// both look at the same image (built once, kept in the fixture cache).
#pragma once

namespace testing_support {

// The time the descriptions give every entry (UTC), as a row of the
// browser shows it: NTFS times are shown as they are stored.
inline constexpr char unereaseFilesTime[] = "14.07.2005 16:45";
inline constexpr char unereaseOrphansTime[] = "02.01.2006 03:04";

// Deleted files of every kind of data, deleted folders, and files whose
// clusters other files took. The files meant to come back whole are
// deleted last: nothing allocated after them can take their clusters.
// Each over= file is made right after the deletion it writes over, before
// ntfs-3g can hand those clusters to anything else.
inline constexpr char unereaseFilesDisk[] = R"(disk 32M name=unerase-files
primary start=2048 fs=ntfs label=UNERASE
  names windows
  time 2005-07-14 16:45
  # A live folder: deleted files in it and in live folders below it, one
  # two levels down, and a live branch with nothing deleted in it.
  dir /KEEP
  file /KEEP/LIVE.TXT size=3000
  file /KEEP/GONE1.BIN size=9000 text=random
  dir /KEEP/SUB
  file /KEEP/SUB/LIVE2.TXT size=200
  file /KEEP/SUB/GONE2.TXT size=5000
  file /KEEP/SUB/GONE3.TXT text="small and resident"
  dir /KEEP/CHAIN
  dir /KEEP/CHAIN/MID
  file /KEEP/CHAIN/MID/GONE4.BIN size=6000 text=random
  dir /KEEP/CLEAN
  file /KEEP/CLEAN/STAY.TXT size=500
  dir /KEEP/CLEAN/DEEPER
  file /KEEP/CLEAN/DEEPER/STAY2.TXT size=4000
  # A tree deleted whole.
  dir /TREE
  file /TREE/A.TXT size=4000
  file /TREE/B.BIN size=20000 text=random
  dir /TREE/INNER
  file /TREE/INNER/C.TXT size=100
  file /TREE/INNER/D.BIN size=30000 text=random
  # A deleted folder with one of its files partly written over.
  dir /MIXED
  file /MIXED/OK1.TXT size=6000
  file /MIXED/HIT.BIN size=32K text=random
  file /MIXED/OK2.TXT size=300
  # Clusters of 4 KiB: 8 of 8 taken, 5 of 8, 1 of 3, 2 of the 5 pieces
  # of a fragmented file, 1 of the 2 a sparse file has.
  file /WHOLE.BIN size=32K text=random
  file /PART.BIN size=32K text=random
  file /THIRD.BIN size=12K text=random
  file /SPLIT.BIN fragments=5 size=20K text=random
  file /SPARSE2.BIN size=1M sparse
  # One of each kind of data, to come back whole; the large compressed
  # file's runs, a data run and a hole a unit, fill extension records.
  file /PLAIN.BIN size=200K text=random
  file /SMALL.TXT text="resident bytes\r\n"
  file /HOLEY.BIN size=1M sparse
  file /FRAG.BIN fragments=300
  file /PACKED.TXT size=400K text=mixed compressed
  file /HUGE.TXT size=16M compressed
  file /LIVE.TXT size=1000
  # The files written over them, in a live folder of their own.
  dir /TAKEN
  delete /WHOLE.BIN
  file /TAKEN/T1.BIN size=40K text=random over=/WHOLE.BIN
  delete /PART.BIN
  file /TAKEN/T2.BIN size=20K text=random over=/PART.BIN
  delete /THIRD.BIN
  file /TAKEN/T3.BIN size=4K text=random over=/THIRD.BIN
  delete /SPLIT.BIN
  file /TAKEN/T4.BIN size=8K text=random over=/SPLIT.BIN
  delete /SPARSE2.BIN
  file /TAKEN/T5.BIN size=4K text=random over=/SPARSE2.BIN
  delete /MIXED/HIT.BIN
  file /TAKEN/T6.BIN size=20K text=random over=/MIXED/HIT.BIN
  delete /MIXED/OK1.TXT
  delete /MIXED/OK2.TXT
  delete /MIXED
  delete /TREE/A.TXT
  delete /TREE/B.BIN
  delete /TREE/INNER/C.TXT
  delete /TREE/INNER/D.BIN
  delete /TREE/INNER
  delete /TREE
  delete /KEEP/GONE1.BIN
  delete /KEEP/SUB/GONE2.TXT
  delete /KEEP/SUB/GONE3.TXT
  delete /KEEP/CHAIN/MID/GONE4.BIN
  delete /PLAIN.BIN
  delete /SMALL.TXT
  delete /HOLEY.BIN
  delete /FRAG.BIN
  delete /PACKED.TXT
  delete /HUGE.TXT
)";

// Two deleted folders whose records new entries took, a folder (NEW) and a
// file (NEWFILE.TXT): what was deleted from them names as its parent a
// record that now belongs to something else. Neither new entry takes a
// cluster, so the orphans' data stays free.
inline constexpr char unereaseOrphansDisk[] = R"(disk 32M name=unerase-orphans
primary start=2048 fs=ntfs label=ORPHANS
  names windows
  time 2006-01-02 03:04
  dir /OLDDIR
  file /OLDDIR/LOST1.TXT size=5000 text=random
  file /OLDDIR/LOST2.TXT text="resident and lost"
  dir /OLDDIR/DEEP
  file /OLDDIR/DEEP/LOST3.BIN size=20000 text=random
  dir /OLDFILE
  file /OLDFILE/LOST4.BIN size=30000 text=random
  delete /OLDDIR/DEEP/LOST3.BIN
  delete /OLDDIR/DEEP
  delete /OLDDIR/LOST1.TXT
  delete /OLDDIR/LOST2.TXT
  delete /OLDDIR
  delete /OLDFILE/LOST4.BIN
  delete /OLDFILE
  dir /NEW reuse=/OLDDIR
  file /NEW/FRESH.TXT size=100
  file /NEWFILE.TXT size=100 reuse=/OLDFILE
)";

}  // namespace testing_support
