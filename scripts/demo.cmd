@echo off
rem Builds ZORVANE and the simulated player with CMake and a MinGW compiler
rem (MSYS2 mingw32 on PATH), then starts the player and ZORVANE.
rem Arguments go to zorvane.exe, for example /3 /c /h.
setlocal
set "ROOT=%~dp0.."
set "BUILD=%ROOT%\build\win32"
if not exist "%BUILD%\zorvane.exe" (
  cmake -S "%ROOT%" -B "%BUILD%" -G "MinGW Makefiles" -DCMAKE_BUILD_TYPE=Release || exit /b 1
  cmake --build "%BUILD%" || exit /b 1
)
set "READY=%TEMP%\keltra-sim-ready.txt"
if exist "%READY%" del "%READY%"
start "" "%BUILD%\keltra-sim.exe" --ready-file "%READY%"
set /a TRIES=0
:wait
if exist "%READY%" goto run
set /a TRIES+=1
if %TRIES% geq 30 (
  echo The simulated player did not start.
  exit /b 1
)
timeout /t 1 /nobreak >nul
goto wait
:run
start "" "%BUILD%\zorvane.exe" %*
