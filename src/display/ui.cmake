# Display window sources.
target_sources(tarnwell_ui PRIVATE
  src/display/BitmapView.cpp
  src/display/MainWindow.cpp
  src/display/ProgressWindow.cpp
  src/display/QtMessages.cpp
  src/display/QtTextPainter.cpp
)
