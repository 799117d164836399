# The overlay's pointer and hint-panel background are compiled into the
# program (resources/make_capture_resources.py draws them); only the Windows
# half uses them.
if(WIN32)
  lumiscribe_embed(lumiscribe_core capture_pointer_cur ${PROJECT_SOURCE_DIR}/resources/capture_pointer.cur)
  lumiscribe_embed(lumiscribe_core capture_panel_bmp ${PROJECT_SOURCE_DIR}/resources/capture_panel.bmp)
endif()
