# Builds the icon fonts "tovrim", "iconfont" and "IconFont" from the Material Icons font of
# Debian's fonts-material-design-icons-iconfont and puts them into the application library as
# Qt resources under qrc:/fonts/. Included from app/CMakeLists.txt, after the target `app`.

set(SARVEK_ICON_SOURCE_FONT "" CACHE FILEPATH "The open icon font the application's icon fonts are cut from")
if(NOT SARVEK_ICON_SOURCE_FONT)
  find_file(SARVEK_ICON_SOURCE_FONT_FOUND MaterialIcons-Regular.ttf
    PATHS /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH)
  if(NOT SARVEK_ICON_SOURCE_FONT_FOUND)
    message(FATAL_ERROR "MaterialIcons-Regular.ttf not found: install fonts-material-design-icons-iconfont "
                        "(scripts/install-deps.sh) or set SARVEK_ICON_SOURCE_FONT")
  endif()
  set(SARVEK_ICON_SOURCE_FONT ${SARVEK_ICON_SOURCE_FONT_FOUND})
endif()

# An interpreter that has fontTools: Debian's python3-fonttools serves the system python3,
# which a python3 earlier on PATH (a virtual environment, pyenv) may not see.
if(NOT SARVEK_FONTTOOLS_PYTHON)
  find_program(_sarvek_system_python python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(_sarvek_path_python python3)
  foreach(candidate IN ITEMS ${_sarvek_system_python} ${_sarvek_path_python})
    execute_process(COMMAND ${candidate} -c "import fontTools.subset"
      RESULT_VARIABLE _sarvek_fonttools_missing OUTPUT_QUIET ERROR_QUIET)
    if(_sarvek_fonttools_missing EQUAL 0)
      set(SARVEK_FONTTOOLS_PYTHON ${candidate} CACHE FILEPATH "python3 with fontTools")
      break()
    endif()
  endforeach()
  if(NOT SARVEK_FONTTOOLS_PYTHON)
    message(FATAL_ERROR "No python3 with fontTools: install python3-fonttools (scripts/install-deps.sh)")
  endif()
endif()

set(_sarvek_iconfont_dir ${CMAKE_CURRENT_BINARY_DIR}/iconfonts)
set(_sarvek_iconfont_files
  ${_sarvek_iconfont_dir}/fonts/tovrim.ttf
  ${_sarvek_iconfont_dir}/fonts/iconfont.ttf
  ${_sarvek_iconfont_dir}/fonts/iconfont-menu.ttf)
add_custom_command(
  OUTPUT ${_sarvek_iconfont_files}
  COMMAND ${SARVEK_FONTTOOLS_PYTHON} ${CMAKE_SOURCE_DIR}/tools/iconfonts/make_iconfonts.py
          --source ${SARVEK_ICON_SOURCE_FONT}
          --table ${CMAKE_SOURCE_DIR}/tools/iconfonts/glyphs.tsv
          --out ${_sarvek_iconfont_dir}/fonts
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/iconfonts/make_iconfonts.py
          ${CMAKE_SOURCE_DIR}/tools/iconfonts/glyphs.tsv
          ${SARVEK_ICON_SOURCE_FONT}
  COMMENT "Building the icon fonts"
  VERBATIM)
set_source_files_properties(${_sarvek_iconfont_files} PROPERTIES GENERATED TRUE)
qt_add_resources(app "app_iconfonts" PREFIX "/" BASE ${_sarvek_iconfont_dir} FILES ${_sarvek_iconfont_files})
