@echo off
rem Starts the simulated KELTRA player beside this file and then ZORVANE from
rem the folder above, so the display can be seen without the real player. The
rem player stays minimised; close it by its taskbar button.
rem Arguments go to zorvane.exe, for example: try-it.cmd /4 /h
setlocal
set "HERE=%~dp0"
set "READY=%TEMP%\keltra-sim-ready-%RANDOM%.txt"
if exist "%READY%" del "%READY%"
start "" "%HERE%keltra-sim.exe" --show-window --ready-file "%READY%"
set /a TRIES=0
:wait
if exist "%READY%" goto run
set /a TRIES+=1
if %TRIES% geq 30 (
  echo The simulated player did not start. Is a KELTRA player already running?
  exit /b 1
)
ping -n 2 127.0.0.1 >nul
goto wait
:run
del "%READY%"
start "" "%HERE%..\zorvane.exe" %*
