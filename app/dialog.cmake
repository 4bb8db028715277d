# The dialog's toolkit-free controller TForm1, and under TAMSU_BUILD_GUI the
# program that shows it: Win32 on Windows, FLTK elsewhere.
add_library(tamsu_dialog STATIC ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/Form1Controls.cpp)
target_include_directories(tamsu_dialog PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tamsu_dialog PUBLIC tamsu_app PRIVATE tamsu_warnings)

# Run once the whole tree is configured: the unit tests exercise TForm1 with a
# fake view, and the GUI tests drive the real program under Xvfb.
function(tamsu_dialog_tests)
  if(NOT TARGET tamsu_tests)
    return()
  endif()
  target_link_libraries(tamsu_tests PRIVATE tamsu_dialog)
  if(NOT TARGET tamsu OR WIN32)
    return()
  endif()
  find_package(X11)
  if(NOT X11_FOUND)
    return()
  endif()
  add_executable(tamsu_send_close ${PROJECT_SOURCE_DIR}/tests/gui/send_close.cpp)
  target_link_libraries(tamsu_send_close PRIVATE ${X11_LIBRARIES} tamsu_warnings)
  set(fault_args)
  if(TARGET tamsu_fault_shim)
    set(fault_args --fault-shim $<TARGET_FILE:tamsu_fault_shim>)
  endif()
  # The Linux program and the 64-bit Windows program, with the 64-bit
  # tamsu-convert.exe checking the code page; the 32-bit Windows program in a
  # test of its own, skipped where 32-bit programs cannot run.
  set(windows_args)
  if(TAMSU_TEST_WINDOWS_BUILD)
    list(APPEND windows_args --windows ${TAMSU_TEST_WINDOWS_BUILD}/app/win32/tamsu.exe
         --windows-convert ${TAMSU_TEST_WINDOWS_BUILD}/cli/tamsu-convert.exe)
  endif()
  set(common_args --convert $<TARGET_FILE:tamsu-convert>
                  --close-helper $<TARGET_FILE:tamsu_send_close>
                  --sample ${PROJECT_SOURCE_DIR}/tests/data/codepage/japanese-texts.txt)
  add_test(NAME GuiDialog
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/gui/run_gui_tests.sh
                   --linux $<TARGET_FILE:tamsu> ${common_args} ${windows_args} ${fault_args})
  set(gui_tests GuiDialog)
  if(TAMSU_TEST_WINDOWS32_BUILD)
    add_test(NAME GuiDialogWindows32
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/gui/run_gui_tests.sh ${common_args}
                     --windows32 ${TAMSU_TEST_WINDOWS32_BUILD}/app/win32/tamsu.exe
                     --windows-convert ${TAMSU_TEST_WINDOWS32_BUILD}/cli/tamsu-convert.exe)
    list(APPEND gui_tests GuiDialogWindows32)
  endif()
  # 77: no Xvfb or xdotool on this machine, or 32-bit programs that cannot run.
  set_tests_properties(${gui_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RUN_SERIAL TRUE
                                               LABELS "gui;slow"
                                               ENVIRONMENT "${TAMSU_TEST_WINE_ENVIRONMENT}")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tamsu_dialog_tests)

if(TAMSU_BUILD_GUI)
  if(WIN32)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/win32 ${CMAKE_CURRENT_BINARY_DIR}/win32)
  else()
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/fltk ${CMAKE_CURRENT_BINARY_DIR}/fltk)
  endif()
endif()
