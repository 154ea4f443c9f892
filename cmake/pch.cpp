// The source of the target that builds the game's precompiled header (see HvPch.cmake).
