# Display window sources.
target_sources(tarnwell_ui PRIVATE src/display/DisplayPlaceholder.cpp)
