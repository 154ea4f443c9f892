# Marks this install folder as a developer's: while this file exists, every start of the game
# refreshes install/data from the sources in ../objects and ../assets (the data build).
